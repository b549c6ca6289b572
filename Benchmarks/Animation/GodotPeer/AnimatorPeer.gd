# The Animator benchmark's speed peer: 1,000 chains of 20 nodes under a root, each driven by an
# AnimationTree whose state machine plays "Raise" (a rotation track per node, 31 keys over 1 s) and
# at its end goes on to "Swing" (the same, looping), as the benchmark's two-state controller does.
# Prints the mean frame time over the measured frames, through PeerRun.gd.
# Arguments (after the engine's own): --nodes=N, --frames=N.
extends "res://PeerRun.gd"

const BONES = 20
var trees = []

func bone_path(b):
	var path = "b0"
	for i in range(1, b + 1):
		path += "/b%d" % i
	return path

func make_animation(from_degrees, to_degrees, looping):
	var animation = Animation.new()
	animation.length = 1.0
	animation.loop = looping
	for b in range(BONES):
		var t = animation.add_track(Animation.TYPE_TRANSFORM)
		animation.track_set_path(t, NodePath(bone_path(b)))
		for k in range(31):
			var degrees = from_degrees + (to_degrees - from_degrees) * k / 30.0 + 2.0 * b
			var rotation = Quat(Vector3(0.0, 0.0, 1.0), deg2rad(degrees))
			animation.transform_track_insert_key(t, k / 30.0, Vector3(0.0, 0.5, 0.0), rotation, Vector3(1, 1, 1))
	return animation

func _ready():
	read_arguments()
	var raise = make_animation(0.0, 90.0, false)
	var swing = make_animation(90.0, -90.0, true)
	var machine = AnimationNodeStateMachine.new()
	var first = AnimationNodeAnimation.new()
	first.animation = "Raise"
	machine.add_node("Raise", first)
	var second = AnimationNodeAnimation.new()
	second.animation = "Swing"
	machine.add_node("Swing", second)
	var at_end = AnimationNodeStateMachineTransition.new()
	at_end.switch_mode = AnimationNodeStateMachineTransition.SWITCH_MODE_AT_END
	at_end.auto_advance = true
	at_end.xfade_time = 0.25
	machine.add_transition("Raise", "Swing", at_end)
	machine.set_start_node("Raise")
	for n in range(nodes):
		var root = Spatial.new()
		add_child(root)
		var parent = root
		for b in range(BONES):
			var bone = Spatial.new()
			bone.name = "b%d" % b
			parent.add_child(bone)
			parent = bone
		var player = AnimationPlayer.new()
		player.name = "Player"
		root.add_child(player)
		player.add_animation("Raise", raise)
		player.add_animation("Swing", swing)
		var tree = AnimationTree.new()
		root.add_child(tree)
		tree.tree_root = machine
		tree.anim_player = tree.get_path_to(player)
		tree.active = true
		tree.get("parameters/playback").start("Raise")
		trees.append(tree)

func probe():
	return get_child(get_child_count() - 1).get_node(bone_path(5)).transform.basis.get_euler().z
