# Builds the benchmark scene and prints its average frame time.
# Arguments (after the engine's own): --cubes=N, --shadows=0|1, --point=0|1, --warmup=N, --frames=N.
# The layout follows the engine side of the benchmark: a wall of unit cubes facing the camera, in a
# grid of ceil(sqrt(1.6 N)) columns spaced 1.5 apart, far enough away that all of it is in view; with
# --point=1 also an unshadowed point light of range 15 on the view axis, 4 units in front of the wall.
extends Spatial

var cubes = 1000
var shadows = true
var point = false
var warmup = 30
var frames = 100
var frame = 0
var start_usec = 0

func _ready():
	for arg in OS.get_cmdline_args():
		if arg.begins_with("--cubes="):
			cubes = int(arg.substr(8))
		elif arg.begins_with("--shadows="):
			shadows = arg.substr(10) == "1"
		elif arg.begins_with("--point="):
			point = arg.substr(8) == "1"
		elif arg.begins_with("--warmup="):
			warmup = int(arg.substr(9))
		elif arg.begins_with("--frames="):
			frames = int(arg.substr(9))
	var spacing = 1.5
	var columns = int(ceil(sqrt(cubes * 1.6)))
	var rows = int(ceil(float(cubes) / columns))
	var tan_half = tan(deg2rad(30.0))
	var aspect = 1280.0 / 720.0
	var distance = max(columns * spacing * 0.5 / (tan_half * aspect), rows * spacing * 0.5 / tan_half) * 1.1 + 1.0

	var mesh = CubeMesh.new()
	mesh.size = Vector3(1, 1, 1)
	var material = SpatialMaterial.new()
	material.albedo_color = Color(0.8, 0.6, 0.4)
	mesh.surface_set_material(0, material)
	for i in range(cubes):
		var cube = MeshInstance.new()
		cube.mesh = mesh
		var x = (i % columns - (columns - 1) * 0.5) * spacing
		var y = (i / columns - (rows - 1) * 0.5) * spacing
		# Godot's camera looks down -z; the engine's down +z.
		cube.transform = Transform(Basis(Vector3(deg2rad(20.0), deg2rad(30.0), 0.0)), Vector3(x, y, -distance))
		add_child(cube)

	var light = DirectionalLight.new()
	light.rotation_degrees = Vector3(-50.0, -30.0, 0.0)
	light.shadow_enabled = shadows
	add_child(light)

	if point:
		var omni = OmniLight.new()
		omni.omni_range = 15.0
		omni.translation = Vector3(0.0, 0.0, -(distance - 4.0))
		add_child(omni)

	var camera = Camera.new()
	camera.fov = 60.0
	camera.near = 0.3
	camera.far = 1000.0
	add_child(camera)
	camera.make_current()

func _process(_delta):
	frame += 1
	if frame == warmup:
		start_usec = OS.get_ticks_usec()
	elif frame == warmup + frames:
		var ms = (OS.get_ticks_usec() - start_usec) / 1000.0 / frames
		print("godot_frame_ms=%f cubes=%d shadows=%d point=%d renderer=%s" % [ms, cubes, int(shadows), int(point), VisualServer.get_video_adapter_name()])
		get_tree().quit()
