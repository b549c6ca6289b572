# The skinning benchmark's speed peer: 200 Skeletons of 60 bones (bone b under bone (b - 1) / 2), each
# played by an AnimationPlayer (a transform track per bone, 31 keys over 1 s, looping) and bound to a
# skin of 60 binds through a MeshInstance, so every frame Godot poses the bones, makes their global
# poses and the skin matrices. --bare=1 leaves the MeshInstance out: the frame without the skin
# matrices. Prints the mean frame time over the measured frames, through PeerRun.gd.
# Arguments (after the engine's own): --nodes=N, --frames=N, --bare=0|1.
extends "res://PeerRun.gd"

const BONES = 60
var bare = false
var skeletons = []

func make_animation():
	var animation = Animation.new()
	animation.length = 1.0
	animation.loop = true
	for b in range(BONES):
		var t = animation.add_track(Animation.TYPE_TRANSFORM)
		animation.track_set_path(t, NodePath("Skeleton:bone%d" % b))
		for k in range(31):
			var degrees = 90.0 * sin(k / 30.0 * 6.2831853) + 2.0 * b
			var rotation = Quat(Vector3(0.0, 0.6, 0.8), deg2rad(degrees))
			animation.transform_track_insert_key(t, k / 30.0, Vector3(0.0, 0.1 * k / 30.0, 0.0), rotation, Vector3(1, 1, 1))
	return animation

func make_skin():
	var skin = Skin.new()
	skin.set_bind_count(BONES)
	for b in range(BONES):
		skin.set_bind_bone(b, (b * 37) % BONES)
		skin.set_bind_pose(b, Transform(Basis(), Vector3(-0.1 * b, 0.0, 0.05 * b)))
	return skin

func _ready():
	nodes = 200
	for arg in read_arguments():
		if arg.begins_with("--bare="):
			bare = int(arg.substr(7)) != 0
	var animation = make_animation()
	var skin = make_skin()
	for n in range(nodes):
		var root = Spatial.new()
		add_child(root)
		var skeleton = Skeleton.new()
		skeleton.name = "Skeleton"
		root.add_child(skeleton)
		for b in range(BONES):
			skeleton.add_bone("bone%d" % b)
			if b > 0:
				skeleton.set_bone_parent(b, (b - 1) / 2)
			skeleton.set_bone_rest(b, Transform(Basis(), Vector3(0.0, 0.2, 0.0)))
		if not bare:
			var mesh = MeshInstance.new()
			mesh.skin = skin
			skeleton.add_child(mesh)
			mesh.skeleton = mesh.get_path_to(skeleton)
		var player = AnimationPlayer.new()
		root.add_child(player)
		player.add_animation("Wave", animation)
		player.play("Wave")
		skeletons.append(skeleton)

func probe():
	return skeletons[skeletons.size() - 1].get_bone_global_pose(BONES - 1).origin.y
