#!/usr/bin/env python3
"""Reads a standard MIDI file with mido (an independent reader) and prints it as JSON: the file
type, the division, and per track its events with absolute tick times."""
import json
import sys

import mido


def main(path):
    midi = mido.MidiFile(path)
    tracks = []
    for track in midi.tracks:
        tick = 0
        events = []
        for message in track:
            tick += message.time
            event = {"tick": tick, "type": message.type}
            if message.type in ("note_on", "note_off"):
                event.update(note=message.note, velocity=message.velocity, channel=message.channel)
            elif message.type == "set_tempo":
                event.update(tempo=message.tempo)
            elif message.type == "time_signature":
                event.update(numerator=message.numerator, denominator=message.denominator,
                             clocksPerClick=message.clocks_per_click,
                             thirtySecondsPerQuarter=message.notated_32nd_notes_per_beat)
            events.append(event)
        tracks.append(events)
    print(json.dumps({"type": midi.type, "ticksPerBeat": midi.ticks_per_beat, "tracks": tracks}))


if __name__ == "__main__":
    main(sys.argv[1])
