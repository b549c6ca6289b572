# Builds the particle scene and prints the particle processing time per frame.
# Arguments (after the engine's own): --nodes=N, --amount=N, --warmup=N, --frames=N, --mode=M.
# Mode "draw" builds the drawing scene instead (see _build_draw_scene); "simulate" (the default) the
# one described next; "cpu" the same scene for a headless run (godot3-server) whose CPU time the
# benchmark reads from /proc between two marks (see _cpu_frame).
# Each node is a CPUParticles emitting continuously: lifetime 2 s, initial velocity 5 along +z with
# a spread of 25 degrees from a sphere of radius 1 (the nearest to the engine's cone of angle 25 and
# radius 1), gravity (0, -9.81, 0), a colour ramp and a scale curve over the lifetime. Run with
# --fixed-fps 60, every frame advances the particles by 1/60 s whatever its real length.
# godot_particles_ms: the mean time from the first to the last internal-process mark (Mark.gd) of the
# measured frames, which is the CPUParticles nodes' internal processing (simulation and the fill of
# their instance buffers). godot_frame_ms: the mean wall time of a whole frame, drawing included.
extends Spatial

var nodes = 100
var amount = 1000
var warmup = 150
var frames = 600
var frame = 0
var start_usec = 0
var particles_usec = 0
var first_mark = null
var last_mark = null
var mode = "simulate"

func _ready():
	for arg in OS.get_cmdline_args():
		if arg.begins_with("--nodes="):
			nodes = int(arg.substr(8))
		elif arg.begins_with("--amount="):
			amount = int(arg.substr(9))
		elif arg.begins_with("--warmup="):
			warmup = int(arg.substr(9))
		elif arg.begins_with("--frames="):
			frames = int(arg.substr(9))
		elif arg.begins_with("--mode="):
			mode = arg.substr(7)
	if mode == "cpu":
		# As the player's batch mode runs its frames: at most 1,000 a second.
		Engine.target_fps = 1000

	var mark = load("res://Mark.gd")
	first_mark = Node.new()
	first_mark.set_script(mark)
	first_mark.process_priority = -1000
	add_child(first_mark)

	var ramp = Gradient.new()
	ramp.set_color(0, Color(1.0, 1.0, 1.0, 1.0))
	ramp.set_color(1, Color(1.0, 0.5, 0.0, 0.0))
	ramp.add_point(0.5, Color(1.0, 0.8, 0.2, 0.8))
	var scale_curve = Curve.new()
	scale_curve.add_point(Vector2(0.0, 1.0))
	scale_curve.add_point(Vector2(1.0, 0.0))

	if mode == "draw":
		_build_draw_scene(ramp, scale_curve)
		return

	var quad = QuadMesh.new()
	quad.size = Vector2(0.1, 0.1)
	var material = SpatialMaterial.new()
	material.flags_unshaded = true
	material.vertex_color_use_as_albedo = true
	material.flags_transparent = true
	material.params_billboard_mode = SpatialMaterial.BILLBOARD_PARTICLES
	quad.surface_set_material(0, material)

	for i in range(nodes):
		var p = CPUParticles.new()
		p.amount = amount
		p.lifetime = 2.0
		p.explosiveness = 0.0
		p.randomness = 0.0
		p.local_coords = true
		p.mesh = quad
		p.emission_shape = CPUParticles.EMISSION_SHAPE_SPHERE
		p.emission_sphere_radius = 1.0
		p.direction = Vector3(0.0, 0.0, 1.0)
		p.spread = 25.0
		p.gravity = Vector3(0.0, -9.81, 0.0)
		p.initial_velocity = 5.0
		p.color_ramp = ramp
		p.scale_amount = 1.0
		p.scale_amount_curve = scale_curve
		p.translation = Vector3((i % 10 - 4.5) * 3.0, (i / 10 - 4.5) * 3.0, -40.0)
		p.emitting = true
		add_child(p)

	last_mark = Node.new()
	last_mark.set_script(mark)
	last_mark.process_priority = 1000
	add_child(last_mark)

	var camera = Camera.new()
	camera.fov = 60.0
	camera.far = 1000.0
	add_child(camera)
	camera.make_current()

# One CPUParticles of `amount` billboards (0.1 quads, alpha blended, unshaded, vertex colour)
# standing still in a box of 8 x 5 x 10 from 5 to 15 in front of the camera, lifetime 10 s,
# preprocessed so that every particle is live from the first frame, drawn sorted by view depth,
# with the colour ramp and the scale curve over the lifetime. godot_frame_ms is the whole frame.
func _build_draw_scene(ramp, scale_curve):
	var quad = QuadMesh.new()
	quad.size = Vector2(0.1, 0.1)
	var material = SpatialMaterial.new()
	material.flags_unshaded = true
	material.vertex_color_use_as_albedo = true
	material.flags_transparent = true
	material.flags_no_depth_test = true
	material.params_billboard_mode = SpatialMaterial.BILLBOARD_PARTICLES
	quad.surface_set_material(0, material)
	var p = CPUParticles.new()
	p.amount = amount
	p.lifetime = 10.0
	p.preprocess = 10.0
	p.explosiveness = 0.0
	p.randomness = 0.0
	p.local_coords = true
	p.mesh = quad
	p.draw_order = CPUParticles.DRAW_ORDER_VIEW_DEPTH
	p.emission_shape = CPUParticles.EMISSION_SHAPE_BOX
	p.emission_box_extents = Vector3(4.0, 2.5, 5.0)
	p.gravity = Vector3(0.0, 0.0, 0.0)
	p.initial_velocity = 0.0
	p.color_ramp = ramp
	p.scale_amount = 1.0
	p.scale_amount_curve = scale_curve
	p.translation = Vector3(0.0, 0.0, -10.0)
	p.emitting = true
	add_child(p)
	last_mark = Node.new()
	last_mark.set_script(load("res://Mark.gd"))
	last_mark.process_priority = 1000
	add_child(last_mark)
	var camera = Camera.new()
	camera.fov = 60.0
	camera.far = 1000.0
	add_child(camera)
	camera.make_current()

func _process(_delta):
	if mode == "cpu":
		_cpu_frame()
		return
	frame += 1
	if frame > warmup:
		particles_usec += last_mark.usec - first_mark.usec
	if frame == warmup:
		start_usec = OS.get_ticks_usec()
	elif frame == warmup + frames:
		var ms = (OS.get_ticks_usec() - start_usec) / 1000.0 / frames
		var particles_ms = particles_usec / 1000.0 / frames
		print("godot_particles_ms=%f godot_frame_ms=%f nodes=%d amount=%d frames=%d renderer=%s" % [particles_ms, ms, nodes, amount, frames, VisualServer.get_video_adapter_name()])
		get_tree().quit()

# Mode "cpu": the marks go to standard error (unbuffered), each followed by a pause in which the
# benchmark samples this process's threads, so the samples bracket exactly the measured frames.
# godot_cpu_wall_ms is the mean wall time of those frames, the pauses left out.
func _cpu_frame():
	frame += 1
	if frame == warmup:
		printerr("kavra_cpu_mark begin")
		OS.delay_msec(100)
		start_usec = OS.get_ticks_usec()
	elif frame == warmup + frames:
		var ms = (OS.get_ticks_usec() - start_usec) / 1000.0 / frames
		printerr("kavra_cpu_mark end godot_cpu_wall_ms=%f nodes=%d amount=%d frames=%d" % [ms, nodes, amount, frames])
		OS.delay_msec(100)
		get_tree().quit()
