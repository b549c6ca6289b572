# --write=PATH: builds the large scene (the player's level-load level: 1,000 roots with 49 children,
# "root r" / "child r.c", the same positions; the first root carries FirstRoot.gd) and saves it.
# --load=PATH: at the first frame, as the player's script calls LoadLevel at its first Update, loads
# the scene without the resource cache, instances it and adds it to the tree; FirstRoot.gd prints
# the time from there to its first _process and quits.
extends Node

const ROOTS = 1000
const CHILDREN = 49

var load_path = ""
var started = false

func _ready():
	for arg in OS.get_cmdline_args():
		if arg.begins_with("--write="):
			write_scene(arg.substr(8))
			get_tree().quit()
			return
		elif arg.begins_with("--load="):
			load_path = arg.substr(7)
	if load_path == "":
		printerr("Main.gd: --write=PATH or --load=PATH")
		get_tree().quit()

func write_scene(path):
	var level = Spatial.new()
	level.name = "Large"
	for r in range(ROOTS):
		var root = Spatial.new()
		root.name = "root %d" % r
		root.translation = Vector3(r, 0.0, 0.0)
		if r == 0:
			root.set_script(load("res://FirstRoot.gd"))
		level.add_child(root)
		root.owner = level
		for c in range(1, CHILDREN + 1):
			var child = Spatial.new()
			child.name = "child %d.%d" % [r, c]
			child.translation = Vector3(r, c, 0.5 * c)
			root.add_child(child)
			child.owner = level
	var packed = PackedScene.new()
	var error = packed.pack(level)
	if error == OK:
		error = ResourceSaver.save(path, packed)
	if error != OK:
		printerr("Main.gd: could not write %s (error %d)" % [path, error])
	else:
		print("godot_level_written=%s" % path)
	level.free()

func _process(_delta):
	if started or load_path == "":
		return
	started = true
	get_tree().set_meta("load_called_usec", OS.get_ticks_usec())
	var packed = ResourceLoader.load(load_path, "", true)
	if packed == null:
		printerr("Main.gd: could not load %s" % load_path)
		get_tree().quit()
		return
	get_tree().root.add_child(packed.instance())
