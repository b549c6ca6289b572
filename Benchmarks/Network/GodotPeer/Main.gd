extends Node
# The round trips of the RPC peer: the client sends ping(n) to the server, the server answers
# pong(n) to its sender, the client sends the next ping, until the count; the client prints
# "godot_rpc_round_trips=<n> ms=<ms>" and both quit. Frames are capped at 1000 per second, as the
# Kavra player's are, since each call waits for the next frame's network poll on both engines.

var role = "server"
var port = 25101
var count = 10000
var start_usec = 0

func _ready():
	Engine.target_fps = 1000
	for arg in OS.get_cmdline_args():
		if arg.begins_with("--role="):
			role = arg.substr(7, arg.length() - 7)
		elif arg.begins_with("--port="):
			port = int(arg.substr(7, arg.length() - 7))
		elif arg.begins_with("--count="):
			count = int(arg.substr(8, arg.length() - 8))
	var peer = NetworkedMultiplayerENet.new()
	if role == "server":
		peer.create_server(port, 4)
		get_tree().connect("network_peer_disconnected", self, "_on_peer_disconnected")
	else:
		peer.create_client("127.0.0.1", port)
		get_tree().connect("connected_to_server", self, "_on_connected")
		get_tree().connect("connection_failed", self, "_on_failed")
	get_tree().network_peer = peer
	get_tree().create_timer(120.0).connect("timeout", self, "_on_give_up")

func _on_connected():
	start_usec = OS.get_ticks_usec()
	rpc_id(1, "ping", 1)

remote func ping(n):
	rpc_id(get_tree().get_rpc_sender_id(), "pong", n)

remote func pong(n):
	if n < count:
		rpc_id(1, "ping", n + 1)
		return
	var ms = (OS.get_ticks_usec() - start_usec) / 1000.0
	print("godot_rpc_round_trips=%d ms=%.1f" % [n, ms])
	get_tree().network_peer = null
	get_tree().quit()

func _on_peer_disconnected(_id):
	get_tree().quit()

func _on_failed():
	print("godot_connect_failed")
	get_tree().quit()

func _on_give_up():
	print("godot_gave_up")
	get_tree().quit()
