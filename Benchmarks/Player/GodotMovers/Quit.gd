extends Spatial

# On the scene's root: quits after the given count of frames, as the player's -quitAfterFrames.
export var frames = 300
var _frame = 0

func _process(_delta):
	_frame += 1
	if _frame == frames:
		print("godot_frames=", _frame)
		get_tree().quit()
