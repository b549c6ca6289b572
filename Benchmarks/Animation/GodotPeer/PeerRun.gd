# What the peer scenes share: the --nodes= and --frames= arguments, warm-up frames left out of the
# timing, and the printed line "godot_frame_ms=<ms> nodes=<n> frames=<n> probe=<value>
# all_cpu_ms=<ms> main_cpu_ms=<ms> threads=<n>" with the mean frame time of the measured frames and
# the process's CPU time per frame (all threads and the main thread, from the scheduler's run times in
# /proc; threads alive at the end). Each scene sets its own node count before reading the arguments
# and gives the probe: a value of the last frame's pose, so both sides can be compared.
extends Spatial

var nodes = 1000
var frames = 300
var warmup = 10
var frame = 0
var start_usec = 0
var start_cpu = [0.0, 0.0, 0]

# Reads --nodes= and --frames=; returns the other arguments for the scene's own.
func read_arguments():
	var rest = []
	for arg in OS.get_cmdline_args():
		if arg.begins_with("--nodes="):
			nodes = int(arg.substr(8))
		elif arg.begins_with("--frames="):
			frames = int(arg.substr(9))
		else:
			rest.append(arg)
	return rest

func probe():
	return 0.0

# [all threads ns, main thread ns, thread count]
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

func _process(_delta):
	frame += 1
	if frame == warmup:
		start_usec = OS.get_ticks_usec()
		start_cpu = process_cpu()
	elif frame == warmup + frames:
		var cpu = process_cpu()
		var ms = (OS.get_ticks_usec() - start_usec) / 1000.0 / frames
		print("godot_frame_ms=%f nodes=%d frames=%d probe=%f all_cpu_ms=%f main_cpu_ms=%f threads=%d" % [ms, nodes, frames, probe(),
			(cpu[0] - start_cpu[0]) / 1.0e6 / frames, (cpu[1] - start_cpu[1]) / 1.0e6 / frames, cpu[2]])
		get_tree().quit()
