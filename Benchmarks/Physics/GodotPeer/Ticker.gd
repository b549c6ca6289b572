# The trivial per-frame work of each scripted node (the engine side's C# Update does the same).
extends Node

var count = 0

func _process(_delta):
	count += 1
