extends Spatial

# The Mover's Update: along x at its speed.
export var speed = 1.0

func _process(delta):
	var p = translation
	p.x += speed * delta
	translation = p
