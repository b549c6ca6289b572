# Builds --players=N AudioStreamPlayers (0: none, the yardstick) looping one AudioStreamSample: one
# second of a 440 Hz cosine of amplitude 0.5, 16-bit mono at 48 kHz (the player's tones game's clip),
# prints "godot_mixer_ready players=<n>" once they play, and runs until it is ended. The frame rate
# is capped at 1,000 (project.godot) like the player's batch frames.
extends Node

var players = 32

func _ready():
	for arg in OS.get_cmdline_args():
		if arg.begins_with("--players="):
			players = int(arg.substr(10))
	var bytes = PoolByteArray()
	bytes.resize(48000 * 2)
	for i in range(48000):
		var v = int(round(0.5 * 32767.0 * cos(2.0 * PI * 440.0 * i / 48000.0)))
		if v < 0:
			v += 65536
		bytes[i * 2] = v & 0xFF
		bytes[i * 2 + 1] = (v >> 8) & 0xFF
	var tone = AudioStreamSample.new()
	tone.format = AudioStreamSample.FORMAT_16_BITS
	tone.mix_rate = 48000
	tone.stereo = false
	tone.data = bytes
	tone.loop_mode = AudioStreamSample.LOOP_FORWARD
	tone.loop_begin = 0
	tone.loop_end = 48000
	for i in range(players):
		var player = AudioStreamPlayer.new()
		player.stream = tone
		add_child(player)
		player.play()
	print("godot_mixer_ready players=%d" % players)
