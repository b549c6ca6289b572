# What the peer scenes share: the --nodes= and --frames= arguments, warm-up frames left out of the
# timing, and the printed line "godot_frame_ms=<ms> nodes=<n> frames=<n> probe=<value>" with the mean
# frame time of the measured frames. Each scene sets its own node count before reading the
# arguments and gives the probe: a value of the last frame's pose, so both sides can be compared.
extends Spatial

var nodes = 1000
var frames = 300
var warmup = 10
var frame = 0
var start_usec = 0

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

func _process(_delta):
	frame += 1
	if frame == warmup:
		start_usec = OS.get_ticks_usec()
	elif frame == warmup + frames:
		var ms = (OS.get_ticks_usec() - start_usec) / 1000.0 / frames
		print("godot_frame_ms=%f nodes=%d frames=%d probe=%f" % [ms, nodes, frames, probe()])
		get_tree().quit()
