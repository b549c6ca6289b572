# Builds the animation scene and prints the mean frame time over the measured frames.
# Arguments (after the engine's own): --nodes=N, --frames=N.
# The layout follows the engine side: each node has 8 children; each of its two animations has 20
# tracks (8 child translations, 8 child rotations, 4 child x scales), 5 keys over 1 s, looping. The
# player cross-fades from the first animation into the second with a blend time longer than the run,
# so both animations are evaluated and blended in every frame. The first frames (start-up) are not
# measured.
extends Spatial

var nodes = 1000
var frames = 300
var warmup = 10
var frame = 0
var start_usec = 0

func make_animation(phase):
	var animation = Animation.new()
	animation.length = 1.0
	animation.loop = true
	for c in range(8):
		var t = animation.add_track(Animation.TYPE_VALUE)
		animation.track_set_path(t, NodePath("C%d:translation" % c))
		var r = animation.add_track(Animation.TYPE_VALUE)
		animation.track_set_path(r, NodePath("C%d:rotation" % c))
		for k in range(5):
			var time = 0.25 * k
			animation.track_insert_key(t, time, Vector3(sin(time * 6.0 + phase + c), k * 0.1, phase))
			animation.track_insert_key(r, time, Vector3(0.0, sin(time * 3.0 + phase) * 0.5, 0.1 * c))
	for c in range(4):
		var s = animation.add_track(Animation.TYPE_VALUE)
		animation.track_set_path(s, NodePath("C%d:scale:x" % c))
		for k in range(5):
			animation.track_insert_key(s, 0.25 * k, 1.0 + 0.1 * k + phase)
	return animation

func _ready():
	for arg in OS.get_cmdline_args():
		if arg.begins_with("--nodes="):
			nodes = int(arg.substr(8))
		elif arg.begins_with("--frames="):
			frames = int(arg.substr(9))
	var first = make_animation(0.0)
	var second = make_animation(1.0)
	for i in range(nodes):
		var root = Spatial.new()
		add_child(root)
		for c in range(8):
			var child = Spatial.new()
			child.name = "C%d" % c
			root.add_child(child)
		var player = AnimationPlayer.new()
		root.add_child(player)
		player.add_animation("a", first)
		player.add_animation("b", second)
		player.play("a")
		player.advance(0.1)
		player.play("b", 1000000.0)

func _process(_delta):
	frame += 1
	if frame == warmup:
		start_usec = OS.get_ticks_usec()
	elif frame == warmup + frames:
		var ms = (OS.get_ticks_usec() - start_usec) / 1000.0 / frames
		var probe = get_child(get_child_count() - 1).get_node("C1")
		print("godot_frame_ms=%f nodes=%d frames=%d probe=%f" % [ms, nodes, frames, probe.translation.x])
		get_tree().quit()
