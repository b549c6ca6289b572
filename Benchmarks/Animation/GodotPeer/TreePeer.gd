# The controller benchmark's speed peer: 1,000 skeletons of 30 bones, each driven by an AnimationTree
# whose state machine of three states plays, in its start state, a BlendSpace2D of four animations
# (a translation and a rotation key track per bone, 31 keys over 1 s, looping) at a blend position
# that weighs all four. Prints the mean frame time over the measured frames, through PeerRun.gd.
# Arguments (after the engine's own): --nodes=N, --frames=N.
extends "res://PeerRun.gd"

const BONES = 30
var trees = []

func make_animation(seed_value):
	var animation = Animation.new()
	animation.length = 1.0
	animation.loop = true
	for b in range(BONES):
		var t = animation.add_track(Animation.TYPE_TRANSFORM)
		animation.track_set_path(t, NodePath("Skeleton:b%d" % b))
		for k in range(31):
			var time = k / 30.0
			var a = sin(time * 6.2831853 + seed_value + b)
			var rotation = Quat(Vector3(0.0, 0.0, 1.0), a * 0.5)
			animation.transform_track_insert_key(t, time, Vector3(a, 0.1 * b, seed_value), rotation, Vector3(1, 1, 1))
	return animation

func _ready():
	read_arguments()
	var animations = []
	for i in range(4):
		animations.append(make_animation(float(i)))
	var blend = AnimationNodeBlendSpace2D.new()
	var points = [Vector2(-1, -1), Vector2(1, -1), Vector2(-1, 1), Vector2(1, 1)]
	for i in range(4):
		var leaf = AnimationNodeAnimation.new()
		leaf.animation = "a%d" % i
		blend.add_blend_point(leaf, points[i])
	var machine = AnimationNodeStateMachine.new()
	machine.add_node("Move", blend)
	var idle = AnimationNodeAnimation.new()
	idle.animation = "a0"
	machine.add_node("Idle", idle)
	var jump = AnimationNodeAnimation.new()
	jump.animation = "a1"
	machine.add_node("Jump", jump)
	machine.add_transition("Move", "Idle", AnimationNodeStateMachineTransition.new())
	machine.add_transition("Idle", "Jump", AnimationNodeStateMachineTransition.new())
	machine.set_start_node("Move")
	for n in range(nodes):
		var root = Spatial.new()
		add_child(root)
		var skeleton = Skeleton.new()
		skeleton.name = "Skeleton"
		root.add_child(skeleton)
		for b in range(BONES):
			skeleton.add_bone("b%d" % b)
			if b > 0:
				skeleton.set_bone_parent(b, b - 1)
		var player = AnimationPlayer.new()
		player.name = "Player"
		root.add_child(player)
		for i in range(4):
			player.add_animation("a%d" % i, animations[i])
		var tree = AnimationTree.new()
		root.add_child(tree)
		tree.tree_root = machine
		tree.anim_player = tree.get_path_to(player)
		tree.set("parameters/Move/blend_position", Vector2(0.2, 0.3))
		tree.active = true
		tree.get("parameters/playback").start("Move")
		trees.append(tree)

func probe():
	return get_child(get_child_count() - 1).get_node("Skeleton").get_bone_pose(5).origin.x
