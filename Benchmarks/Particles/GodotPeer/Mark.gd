# Notes the time when the internal-process pass reaches this node. One mark runs before every
# other node's internal processing and one after (process priorities -1000 and 1000, and first and
# last in the tree as well), so the time between them is the particle nodes' own processing.
extends Node

var usec = 0

func _ready():
	set_process_internal(true)

func _notification(what):
	if what == NOTIFICATION_INTERNAL_PROCESS:
		usec = OS.get_ticks_usec()
