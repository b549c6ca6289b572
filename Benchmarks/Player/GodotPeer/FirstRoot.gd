# On the first root of the large scene: prints the time from the load call to its first _process
# and the node count, then quits.
extends Spatial

func _process(_delta):
	var tree = get_tree()
	var ms = (OS.get_ticks_usec() - tree.get_meta("load_called_usec")) / 1000.0
	print("godot_level_load_ms=%.2f nodes=%d children=%d" % [ms, tree.get_node_count(), get_child_count()])
	set_process(false)
	tree.quit()
