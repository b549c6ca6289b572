# The legacy animation benchmark's speed peer for the slot workload: 1,000 slots, each a root with
# a child "Body" and an AnimationPlayer playing one looping 2 s animation of one transform track on
# the child (61 keys), as the engine side's clip of a position and a rotation curve does. Prints the
# mean frame time and the process's CPU time per frame (all threads and the main thread, read from
# the scheduler's run times) over the measured frames.
# Arguments (after the engine's own): --nodes=N, --frames=N, --bare=1 (the same nodes and players,
# none playing: the frame's cost without the animation).
extends Spatial

const KEYS = 61
var nodes = 1000
var frames = 300
var warmup = 10
var frame = 0
var bare = false
var start_usec = 0
var start_cpu = [0.0, 0.0, 0]

func read_arguments():
	for arg in OS.get_cmdline_args():
		if arg.begins_with("--nodes="):
			nodes = int(arg.substr(8))
		elif arg.begins_with("--frames="):
			frames = int(arg.substr(9))
		elif arg == "--bare=1":
			bare = true

# [all threads ns, main thread ns, threads]
func process_cpu():
	var result = [0.0, 0.0, 0]
	var main_task = str(OS.get_process_id())
	var dir = Directory.new()
	if dir.open("/proc/self/task") != OK:
		return result
	dir.list_dir_begin(true, true)
	var task = dir.get_next()
	while task != "":
		var f = File.new()
		if f.open("/proc/self/task/%s/schedstat" % task, File.READ) == OK:
			var ns = f.get_line().split(" ")[0].to_float()
			f.close()
			result[0] += ns
			if task == main_task:
				result[1] = ns
			result[2] += 1
		task = dir.get_next()
	dir.list_dir_end()
	return result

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
	read_arguments()
	var animation = make_animation()
	for i in range(nodes):
		var root = Spatial.new()
		add_child(root)
		var body = Spatial.new()
		body.name = "Body"
		root.add_child(body)
		var player = AnimationPlayer.new()
		player.name = "Player"
		root.add_child(player)
		player.add_animation("Move", animation)
		if not bare:
			player.play("Move")

func _process(_delta):
	frame += 1
	if frame == warmup:
		start_usec = OS.get_ticks_usec()
		start_cpu = process_cpu()
	elif frame == warmup + frames:
		var cpu = process_cpu()
		var ms = (OS.get_ticks_usec() - start_usec) / 1000.0 / frames
		var probe = 0.0
		if nodes > 0:
			probe = get_child(get_child_count() - 1).get_node("Body").translation.x
		print("godot_frame_ms=%f nodes=%d frames=%d probe=%f all_cpu_ms=%f main_cpu_ms=%f threads=%d" % [
			ms, nodes, frames, probe, (cpu[0] - start_cpu[0]) / 1.0e6 / frames, (cpu[1] - start_cpu[1]) / 1.0e6 / frames, cpu[2]])
		get_tree().quit()
