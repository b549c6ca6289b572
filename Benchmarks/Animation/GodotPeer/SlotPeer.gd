# The 1,000-slot Animator benchmark's speed peer: 1,000 slots, each a root with a child "Body" and an
# AnimationPlayer playing one looping 2 s animation of one transform track on the child (61 keys of
# position and rotation), as the engine side's controller state plays its clip. Prints the mean frame
# time and the process's CPU time per frame through PeerRun.gd.
# Arguments (after the engine's own): --nodes=N, --frames=N, --bare=1 (the same nodes and players,
# none playing: the frame's cost without the animation).
extends "res://PeerRun.gd"

const KEYS = 61
var bare = false
var last_body = null

func make_animation():
	var animation = Animation.new()
	animation.length = 2.0
	animation.loop = true
	var t = animation.add_track(Animation.TYPE_TRANSFORM)
	animation.track_set_path(t, NodePath("Body"))
	for k in range(KEYS):
		var time = 2.0 * k / (KEYS - 1)
		var angle = PI * time
		var position = Vector3(sin(angle), 0.5 * cos(angle), 0.25 * time)
		var rotation = Quat(Vector3(0.0, 1.0, 0.0), angle)
		animation.transform_track_insert_key(t, time, position, rotation, Vector3(1, 1, 1))
	return animation

func _ready():
	for arg in read_arguments():
		if arg == "--bare=1":
			bare = true
	var animation = make_animation()
	for i in range(nodes):
		var root = Spatial.new()
		add_child(root)
		var body = Spatial.new()
		body.name = "Body"
		root.add_child(body)
		last_body = body
		var player = AnimationPlayer.new()
		player.name = "Player"
		root.add_child(player)
		player.add_animation("Move", animation)
		if not bare:
			player.play("Move")

func probe():
	return last_body.translation.x if last_body != null else 0.0
