#!/usr/bin/env python3
"""Writes the sample logs in samples/ and what they decode to in tests/expected/.

The beacons are built from chosen raw channel numbers, and the expected CSV
table and TLM reports are computed here from those numbers, independently
of the decoder, so the tests hold two implementations against each other.

Usage: samples/make_samples.py   (writes into the repository)
"""

import decimal
import pathlib

ROOT = pathlib.Path(__file__).resolve().parent.parent
SAMPLES = ROOT / "samples"
EXPECTED = ROOT / "tests" / "expected"

FEND, FESC, TFEND, TFESC = 0xC0, 0xDB, 0xDC, 0xDD

# channel: frame position, reader, scaling, caption, unit, display rule, names
CHANNELS = [
    (30, "inv16", lambda r: (3.3 / 1023) * r, "UHF Ant Temp", "C", "fix2", None),
    (32, "u16", lambda r: r, "UHF Ant Status", "", "num", None),
    (34, "inv16", lambda r: (3.3 / 1023) * r, "VHF Ant Temp", "C", "fix2", None),
    (36, "u16", lambda r: r, "VHF Ant Status", "", "num", None),
    (45, "u32", lambda r: r, "Reset Counter", "", "num", None),
    (56, "u32", lambda r: r, "System Uptime", "sec", "num", None),
    (60, "byte", lambda r: r, "System OP Mode", "", "num", None),
    (61, "byte", lambda r: r, "last RX Cmd", "", "num", None),
    (69, "u16", lambda r: r / 1000, "Battery Volt", "V", "num", None),
    (71, "u16", lambda r: r, "Battery Curr", "mA", "num", None),
    (73, "u16", lambda r: r, "5V1 Curr", "mA", "num", None),
    (75, "u16", lambda r: r, "GPS Curr", "mA", "num", None),
    (77, "u16", lambda r: r, "DCS 5V Curr", "mA", "num", None),
    (79, "u16", lambda r: r, "DCS Ant Curr", "mA", "num", None),
    (81, "u16", lambda r: r, "Camera Curr", "mA", "num", None),
    (83, "u16", lambda r: r, "DCS 3V3 Curr", "mA", "num", None),
    (85, "s16", lambda r: r, "EPS Temp #1", "C", "num", None),
    (87, "s16", lambda r: r, "EPS Temp #2", "C", "num", None),
    (89, "s16", lambda r: r, "EPS Temp #3", "C", "num", None),
    (91, "s16", lambda r: r, "EPS Temp #4", "C", "num", None),
    (93, "s16", lambda r: r, "EPS BP4a Temp", "C", "num", None),
    (95, "s16", lambda r: r, "EPS BP4b Temp", "C", "num", None),
    (97, "byte", lambda r: r, "Battery Mode", "", "tip",
     {1: "initial", 2: "undervoltage", 3: "nominal", 4: "battery full"}),
    (98, "byte", lambda r: r, "PPT Tracker Mode", "", "name", {1: "MPPT", 2: "FIXED"}),
    (99, "u32", lambda r: r, "EPS Reboots", "", "num", None),
    (103, "byte", lambda r: r, "Cause EPS Reset", "", "tip",
     {0: "UNKNOWN", 1: "DEDICATED_WDT", 2: "I2C_WDT", 3: "HARD_RESET", 4: "SOFT_RESET",
      5: "STACK_OVERFLOW", 6: "TIMER_OVERFLOW", 7: "BROWNOUT_OR_PWR_ON", 8: "INTERNAL_WDT"}),
    (104, "inv16", lambda r: r * 5 * 3.3 / 1023, "Bus Voltage", "V", "fix2", None),
    (106, "inv16", lambda r: r * 0.395, "TX Curr", "mA", "fix2", None),
    (108, "inv16", lambda r: r * 0.395, "RX Curr", "mA", "fix2", None),
    (110, "inv16", lambda r: r * 330 / 1023 - 50, "PA Temp", "C", "fix2", None),
    (112, "inv16", lambda r: (r * 2493 / 1023 - 424) / 6.25, "ADCS Temp #1", "C", "fix2", None),
    (114, "inv16", lambda r: (r * 2493 / 1023 - 424) / 6.25, "ADCS Temp #2", "C", "fix2", None),
    (116, "inv16", lambda r: r, "ADCS Uptime", "", "num", None),
    (120, "inv16", lambda r: r, "ADCS Date/Time", "", "num", None),
    (124, "byte", lambda r: r, "ADCS OP Mode", "", "tip",
     {1: "SAFE", 2: "Normal Operation", 3: "Experiment AR", 4: "Experiment DCS",
      5: "Experiment GPS", 6: "Experiment Camera"}),
    (125, "s16", lambda r: r / 32 / 4, "Solar Temp X+", "C", "fix2", None),
    (127, "s16", lambda r: r / 32 / 4, "Solar Temp X-", "C", "fix2", None),
    (129, "s16", lambda r: r / 32 / 4, "Solar Temp Y+", "C", "fix2", None),
    (131, "s16", lambda r: r / 32 / 4, "Solar Temp Y-", "C", "fix2", None),
    (133, "s16", lambda r: r / 32 / 4, "Solar Temp Z+", "C", "fix2", None),
    (135, "s16", lambda r: r / 32 / 4, "Solar Temp Z-", "C", "fix2", None),
    (137, "byte", lambda r: r, "ACS Mode", "", "tip", {0: "safe", 2: "ASM", 3: "MCM"}),
    (138, "byte", lambda r: r, "ADE Mode", "", "name", {0: "OFF", 1: "ON"}),
]
CLOCKS = [38, 49, 62]  # ObcTime, LastResetTime, LastCmdTime
SATNOGS_FRAME_LENGTH = 144  # radio bytes, frame positions 2 to 145


def ax25_address(call, ssid_byte):
    return bytes((ord(c) << 1) for c in call.ljust(6)) + bytes([ssid_byte])


HEADER = ax25_address("DATA", 0x60) + ax25_address("QX9ZZ", 0x61) + bytes([0x03, 0xF0])


class Beacon:
    """A radio frame of 144 bytes; frame position p is byte p - 2 here."""

    def __init__(self, raws, clocks, beacon_id=b"VORMAK-1"):
        self.raws = raws
        self.clocks = clocks
        self.beacon_id = beacon_id
        frame = bytearray(SATNOGS_FRAME_LENGTH)
        frame[0:16] = HEADER
        frame[16:20] = b"\x00\x01\x02\x03"
        frame[20:28] = beacon_id
        for (pos, reader, *_), raw in zip(CHANNELS, raws):
            i = pos - 2
            if reader == "byte":
                frame[i] = raw
            elif reader == "u16":
                frame[i:i + 2] = raw.to_bytes(2, "big")
            elif reader == "s16":
                frame[i:i + 2] = raw.to_bytes(2, "big", signed=True)
            elif reader == "u32":
                frame[i:i + 4] = raw.to_bytes(4, "big")
            elif reader == "inv16":
                frame[i:i + 2] = (65535 - raw).to_bytes(2, "big")
        for pos, (year, *rest) in zip(CLOCKS, clocks):
            frame[pos - 2:pos] = year.to_bytes(2, "big")
            frame[pos:pos + 5] = bytes(rest)
        frame[139:144] = b"\x5a\xa5\x00\x10\x20"  # trailer the decoder does not read
        self.frame = bytes(frame)

    def values(self, kiss_length=None):
        """Channel values as the decoder must store them."""
        values = [scale(raw) for (_, _, scale, *_), raw in zip(CHANNELS, self.raws)]
        if kiss_length == 137:
            values[42] = 0  # position 138 lies past a 137-byte frame
        return values

    def clock_texts(self):
        return ["%d/%02d/%02d %02d:%02d:%02d" % tuple(c) for c in self.clocks]


def beacon(i, **changes):
    raws = [
        300 + 7 * i, 1, 310 + 3 * i, 0, 17, 86400 + 95 * i, 2, 12,
        7812 - 9 * i, 245 + 11 * i, 120, 30, 0, 0, 0, 15,
        21 + i, 22, -3 - i, 19, 18, 17,
        3, 1, 4, 4,
        490 + i, 13 + 2 * i, 101 + 2 * i, 230 + i, 225 - i, 226,
        3600 + 95 * i, 16164, 2,
        2800 + 16 * i, -16, 1331, 1664 - 32 * i, 2051, -700,
        2, 1,
    ]
    for channel, raw in changes.items():
        raws[int(channel[2:])] = raw
    clocks = [
        (2025, 3, 14, 10, 15 + i, (2 + 40 * i) % 60),
        (2025, 3, 13, 23, 59, 0),
        (2025, 3, 14, 9, 0, 5),
    ]
    return Beacon(raws, clocks)


def kiss_escape(data):
    out = bytearray()
    for b in data:
        if b == FEND:
            out += bytes([FESC, TFEND])
        elif b == FESC:
            out += bytes([FESC, TFESC])
        else:
            out.append(b)
    return bytes(out)


def two_decimals(v):
    d = decimal.Decimal("%.14e" % v).quantize(decimal.Decimal("0.01"), decimal.ROUND_HALF_UP)
    if d.is_zero():
        d = d.copy_abs()
    return "{:f}".format(d)


def number(v):
    if v == int(v) and abs(v) < 1e15:
        return str(int(v))
    return "{:f}".format(decimal.Decimal("%.14e" % v).normalize())


def csv_text(records):
    lines = ["time;" + "".join(c[3] + ";" for c in CHANNELS)]
    for rx_time, values, *_ in records:
        lines.append(rx_time + ";" + "".join(two_decimals(v) + ";" for v in values))
    return "".join(line + "\r\n" for line in lines).encode("latin-1")


class View:
    """The value boxes and labels, with texts kept as the display rules leave them."""

    def __init__(self):
        self.texts = [""] * 43
        self.labels = [""] * 5

    def show(self, record):
        rx_time, values, beacon_id, clocks = record
        for ch, ((*_, rule, names), v) in enumerate(zip(CHANNELS, values)):
            if rule == "fix2":
                self.texts[ch] = two_decimals(v)
            elif rule in ("num", "tip"):
                self.texts[ch] = number(v)
            elif v in names:
                self.texts[ch] = names[v]
        self.labels = [rx_time[:19], beacon_id.decode("latin-1"), "OBC Time: " + clocks[0],
                       "Last Reset Time: " + clocks[1], "Last Cmd Time: " + clocks[2]]

    def tlm_text(self):
        lines = ["VORMAK-1 Telemetry Decoder   by the QX9ZZ decoder team", "=" * 54, "",
                 "Timestamp: " + self.labels[0]] + self.labels[1:] + [""]
        for k in range(0, 42, 2):
            left, right = CHANNELS[k], CHANNELS[k + 1]
            lines.append(left[3].ljust(32) + self.texts[k].ljust(10) + left[4].ljust(10) + " |  " +
                         right[3].ljust(32) + self.texts[k + 1].ljust(10) + right[4].ljust(8))
        return "".join(line + "\r\n" for line in lines).encode("latin-1")


def tlm_for(records, shown):
    """The report after a one-file load (record 1 shown) and a move to `shown`."""
    view = View()
    view.show(records[0])
    view.show(records[shown - 1])
    return view.tlm_text()


def make_kiss_log():
    """A pass logged by a modem: text reception-time frames before the beacons,
    other traffic between them, escapes inside frames, one 137-byte beacon and
    a stretch where a single FEND stands between frames."""
    log = bytearray(b"\x0d\x0a")  # line noise before the first FEND
    records = []
    other = b"\x00" + ax25_address("APRS", 0x60) + ax25_address("QX1AB", 0x61) + b"\x03\xf0" + \
        b"!5213.50N/01021.30E-QTH"
    beacons = [
        beacon(0),
        beacon(1, ch23=2, ch41=1),
        beacon(2, ch23=0, ch22=0, ch25=9),
        beacon(3, ch41=3),
        beacon(4, ch34=6),
        beacon(5, ch8=8000),
    ]
    for i, b in enumerate(beacons):
        rx_time = "2025-03-14 10:%02d:%02d" % (16 + i, (7 * i) % 60)
        kiss_length = 137 if i == 3 else 138
        frame = b"\x00" + b.frame[:kiss_length - 1]
        single_fend = i >= 4  # one FEND between frames from here on
        for piece in (b"\x00" + rx_time.encode(), frame, other):
            if single_fend:
                log += bytes([FEND]) + kiss_escape(piece)
            else:
                log += bytes([FEND]) + kiss_escape(piece) + bytes([FEND])
        records.append((rx_time, b.values(kiss_length), b.beacon_id, b.clock_texts()))
    log += bytes([FEND])
    return bytes(log), records


def make_satnogs_export():
    """A current four-column export, newest line first, CR LF line ends, with
    one frame of another satellite."""
    beacons = [beacon(10 + i, ch5=90000 + 37 * i) for i in range(6)]
    lines = []
    records = []
    for i, b in enumerate(beacons):
        rx_time = "2025-03-15 08:%02d:%02d" % (41 + i // 2, (37 * i) % 60)
        lines.append("%s|%s|%d|QX9ZZ-1" % (rx_time, b.frame.hex().upper(), 11000000 + i))
        records.append((rx_time, b.values(), b.beacon_id, b.clock_texts()))
    foreign = HEADER[:2] + b"\x9a\x82" + HEADER[4:] + bytes(range(128))
    lines.insert(3, "2025-03-15 08:42:50|%s|11000009|QX9ZZ-1" % foreign.hex().upper())
    text = "".join(line + "\r\n" for line in reversed(lines))
    return text.encode("latin-1"), records


def main():
    EXPECTED.mkdir(parents=True, exist_ok=True)
    kiss, kiss_records = make_kiss_log()
    (SAMPLES / "pass-kiss.kss").write_bytes(kiss)
    (EXPECTED / "pass-kiss.csv").write_bytes(csv_text(kiss_records))
    (EXPECTED / "pass-kiss.tlm").write_bytes(tlm_for(kiss_records, 1))
    (EXPECTED / "pass-kiss-record4.tlm").write_bytes(tlm_for(kiss_records, 4))
    satnogs, satnogs_records = make_satnogs_export()
    (SAMPLES / "pass-satnogs.csv").write_bytes(satnogs)
    (EXPECTED / "pass-satnogs.decoded.csv").write_bytes(csv_text(satnogs_records))
    (EXPECTED / "pass-satnogs.tlm").write_bytes(tlm_for(satnogs_records, 1))


if __name__ == "__main__":
    main()
