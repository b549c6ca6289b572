# Builds the animation scene and prints the mean frame time over the measured frames.
# Arguments (after the engine's own): --nodes=N, --frames=N.
# The layout follows the engine side: each node has 8 children; each of its two animations has 20
# tracks (8 child translations, 8 child rotations, 4 child x scales), 5 keys over 1 s, looping. The
# player cross-fades from the first animation into the second with a blend time longer than the run,
# so both animations are evaluated and blended in every frame. The first frames (start-up) are not
# measured.
extends "res://PeerRun.gd"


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
	read_arguments()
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

func probe():
	return get_child(get_child_count() - 1).get_node("C1").translation.x
