# Builds the benchmark scene and prints its average frame time over the measured frames.
# Arguments (after the engine's own): --boxes=N, --scripted=N, --frames=N.
# The layout follows the engine side: unit boxes of mass 1 in a 10-wide grid spaced 1.5 apart, from
# 1 above a 100 x 1 x 100 floor whose top is at 0. The first frame (scene start-up) is not measured.
extends Spatial

var boxes = 1000
var scripted = 10000
var frames = 300
var frame = 0
var start_usec = 0
var last_node = null
var physics_steps = 0

func _ready():
	for arg in OS.get_cmdline_args():
		if arg.begins_with("--boxes="):
			boxes = int(arg.substr(8))
		elif arg.begins_with("--scripted="):
			scripted = int(arg.substr(11))
		elif arg.begins_with("--frames="):
			frames = int(arg.substr(9))

	var floor_body = StaticBody.new()
	var floor_shape = CollisionShape.new()
	floor_shape.shape = BoxShape.new()
	floor_shape.shape.extents = Vector3(50.0, 0.5, 50.0)
	floor_body.add_child(floor_shape)
	floor_body.translation = Vector3(7.0, -0.5, 7.0)
	add_child(floor_body)

	var box_shape = BoxShape.new()
	box_shape.extents = Vector3(0.5, 0.5, 0.5)
	for i in range(boxes):
		var body = RigidBody.new()
		body.mass = 1.0
		var shape = CollisionShape.new()
		shape.shape = box_shape
		body.add_child(shape)
		body.translation = Vector3((i % 10) * 1.5, 1.0 + (i / 100) * 1.5, ((i / 10) % 10) * 1.5)
		add_child(body)

	var ticker = load("res://Ticker.gd")
	for i in range(scripted):
		var node = Node.new()
		node.set_script(ticker)
		add_child(node)
		last_node = node

func _physics_process(_delta):
	if frame >= 1:
		physics_steps += 1

func _process(_delta):
	frame += 1
	if frame == 1:
		start_usec = OS.get_ticks_usec()
		physics_steps = 0
	elif frame == 1 + frames:
		var ms = (OS.get_ticks_usec() - start_usec) / 1000.0 / frames
		var ticks = 0
		if last_node != null:
			ticks = last_node.count
		print("godot_frame_ms=%f boxes=%d scripted=%d frames=%d ticks=%d physics_steps=%d" % [ms, boxes, scripted, frames, ticks, physics_steps])
		get_tree().quit()
