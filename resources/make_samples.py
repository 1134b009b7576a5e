#!/usr/bin/env python3
"""Writes the sample data logs that ship with the program (resources/samples).

Deterministic: the same script always writes the same bytes. The files are in
the form the program's own writer produces (Windows-1252, CR LF, singles to 7
significant digits), so that opening and re-saving a sample changes nothing.

    python3 resources/make_samples.py
"""
import datetime as dt
import math
import os
import random
import struct

NO_VALUE = -9999.0
OUT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "samples")

# Measure kinds and unit codes (flow/velocity: time unit x 8 + base unit).
LEVEL, FLOW, VELOCITY, TEMP = 1, 4, 5, 8
FT, INCH = 0, 1
FT_PER_S = 0
USG_PER_MIN = 1 * 8 + 1
USMG_PER_DAY = 3 * 8 + 2
DEG_F = 1
# Interval codes.
MIN5, MIN15, HOUR1 = 7, 15, 10
# Event classes carried by a box's top value; a whole number is a power gap.
DOWNLOAD, SENSOR, BATTERY, DEAD_BATTERIES, POWER = ".31", ".61", ".91", ".92", ""


def single(v):
    """The value as a single, written as the program writes it."""
    if v == NO_VALUE:
        return "-9999"
    f = struct.unpack("<f", struct.pack("<f", v))[0]
    if f == 0:
        return "0"
    s = "%.7g" % f
    if "e" in s:
        mant, exp = s.split("e")
        s = "%sE%s%02d" % (mant, exp[0], abs(int(exp)))
    if s.startswith("0."):
        s = s[1:]
    elif s.startswith("-0."):
        s = "-" + s[2:]
    return s


def date(t):
    if t.hour == 0 and t.minute == 0 and t.second == 0:
        return t.strftime("#%Y-%m-%d#")
    return t.strftime("#%Y-%m-%d %H:%M:%S#")


def short(t):
    return "%s %d:%02d" % (t.strftime("%b %d %Y"), t.hour, t.minute)


def subtitle(points):
    times = [t for t, v in points if v != NO_VALUE]
    return "From: %s To %s" % (short(min(times)), short(max(times)))


class Series:
    def __init__(self, name, kind, interval, points):
        self.name, self.kind, self.interval, self.points = name, kind, interval, points


class Pane:
    def __init__(self, title, measure, unit, series):
        self.title, self.measure, self.unit, self.series = title, measure, unit, series


def write_log(name, interval_text, title, panes, serial=0):
    lines = ['"%s"' % interval_text, '"%s"' % title, '"%s"' % subtitle(panes[0].series[0].points),
             str(len(panes))]
    if len(panes) == 3:
        lines.append(str(serial))
    for p in panes:
        lines += ["1", '"%s"' % p.title, str(p.measure), str(p.unit), str(len(p.series))]
        for s in p.series:
            lines += ['"%s"' % s.name, str(s.kind), str(s.interval), str(len(s.points))]
            for t, v in s.points:
                lines += [date(t), single(v)]
    with open(os.path.join(OUT, name), "wb") as f:
        f.write(("\r\n".join(lines) + "\r\n").encode("cp1252"))


def rounded(v, places):
    return round(v, places)


# ---- Event boxes -----------------------------------------------------------

def with_boxes(times, values, gaps, top, bottom):
    """Nine samples for each gap (index range of missing samples, class):
    (s, none), (s, last), (s, top), (s, bottom), (e, bottom), (e, top),
    (e, first), (e, none), (e, none); s and e are the samples around the gap."""
    out = []
    skip = {}
    for first, last, cls in gaps:
        skip[first] = (last, cls)
    i = 0
    n = len(times)
    while i < n:
        if i in skip:
            last, cls = skip[i]
            s, e = times[i - 1], times[last + 1]
            top_value = float(top) if cls == POWER else float("%d%s" % (top, cls))
            out += [(s, NO_VALUE), (s, values[i - 1]), (s, top_value), (s, bottom),
                    (e, bottom), (e, top_value), (e, values[last + 1]), (e, NO_VALUE), (e, NO_VALUE)]
            i = last + 1
            continue
        out.append((times[i], values[i]))
        i += 1
    return out


# ---- The logs --------------------------------------------------------------

def formatted_wnb(rng):
    """A minimum/average/maximum log of a plant's influent flow, one row an hour."""
    start = dt.datetime(2019, 4, 1)
    mins, aves, maxs = [], [], []
    for h in range(24 * 125):
        t0 = start + dt.timedelta(hours=h)
        day = t0.hour + t0.minute / 60.0
        weekend = t0.weekday() >= 5
        base = 2.35 + 0.9 * math.sin((day - 9.5) / 24 * 2 * math.pi) + 0.35 * math.sin((day - 19) / 12 * 2 * math.pi)
        base *= 0.93 if weekend else 1.0
        storm = 1.6 * math.exp(-((h - 1510) / 20.0) ** 2) + 0.9 * math.exp(-((h - 2390) / 14.0) ** 2)
        ave = max(0.6, base + storm + rng.gauss(0, 0.05))
        lo = ave - abs(rng.gauss(0.18, 0.05))
        hi = ave + abs(rng.gauss(0.22, 0.06))
        tmin = t0 + dt.timedelta(minutes=rng.randrange(0, 60))
        tmax = t0 + dt.timedelta(minutes=rng.randrange(0, 60))
        mins.append((tmin, rounded(lo, 3)))
        aves.append((t0, rounded(ave, 3)))
        maxs.append((tmax, rounded(hi, 3)))
    src = "WNB Influent"
    series = [Series("Min " + src, 3, HOUR1, mins), Series("Ave " + src, 3, HOUR1, aves),
              Series("Max " + src, 3, HOUR1, maxs)]
    write_log("Formatted WNB.Dat", "", "1 Hour Formatted Graph of " + src,
              [Pane("Flow (USMG/d)", FLOW, USMG_PER_DAY, series)])


def trend_doppler(rng):
    """Velocity and flow from a Doppler meter in a 12 inch pipe, every 5 minutes."""
    start = dt.datetime(2020, 9, 14, 7, 35)
    area_ft2 = math.pi * 0.5 ** 2
    vel, flow = [], []
    v = 2.1
    for i in range(3400):
        t = start + dt.timedelta(minutes=5 * i)
        hour = t.hour + t.minute / 60.0
        target = 1.9 + 0.8 * math.sin((hour - 8) / 24 * 2 * math.pi)
        target += 1.4 * math.exp(-((i - 2150) / 40.0) ** 2)
        v += 0.25 * (target - v) + rng.gauss(0, 0.06)
        v = max(0.05, v)
        vel.append((t, rounded(v, 2)))
        flow.append((t, rounded(v * area_ft2 * 0.72 * 448.831, 1)))
    write_log("Trend Doppler.Dat", "5 Minutes", "Doppler Trend - Pump Station 4 Discharge",
              [Pane("Velocity (ft/s)", VELOCITY, FT_PER_S, [Series("Velocity", 1, MIN5, vel)]),
               Pane("Flow (USG/min)", FLOW, USG_PER_MIN, [Series("Flow", 1, MIN5, flow)])])


def logger_log(rng, name, title, serial, start, count, level_fn, gaps, level_unit, level_top, vel_top):
    """A three-pane level/velocity/temperature logger log, every 15 minutes."""
    times = [start + dt.timedelta(minutes=15 * i) for i in range(count)]
    level, vel, temp = [], [], []
    lv = level_fn(0)
    for i, t in enumerate(times):
        lv += 0.3 * (level_fn(i) - lv) + rng.gauss(0, 0.004 * level_top)
        lv = max(0.01 * level_top, lv)
        level.append(rounded(lv, 3))
        vel.append(rounded(max(0.0, 0.35 + 2.6 * (lv / level_top) ** 0.66 + rng.gauss(0, 0.05)), 2))
        hour = t.hour + t.minute / 60.0
        temp.append(rounded(54 + 0.06 * i / 96 + 3.2 * math.sin((hour - 9) / 24 * 2 * math.pi)
                            + rng.gauss(0, 0.08), 1))
    panes = [
        Pane("Level (%s)" % ("in" if level_unit == INCH else "ft"), LEVEL, level_unit,
             [Series("Level", 1, MIN15, with_boxes(times, level, gaps, level_top, 0))]),
        Pane("Velocity (ft/s)", VELOCITY, FT_PER_S,
             [Series("Velocity", 1, MIN15, with_boxes(times, vel, gaps, vel_top, 0))]),
        Pane("Temperature (\u00b0F)", TEMP, DEG_F,
             [Series("Temperature", 1, MIN15, with_boxes(times, temp, gaps, 70, 40))]),
    ]
    write_log(name, "15 Minutes", title, panes, serial)


def tessarn(rng):
    def level(i):  # a river stage in feet: a slow recession with two rises
        return (3.1 - 0.35 * i / 3200 + 1.9 * math.exp(-((i - 900) / 70.0) ** 2)
                + 1.1 * math.exp(-((i - 2450) / 45.0) ** 2))
    gaps = [(640, 641, DOWNLOAD), (1300, 1335, SENSOR), (1880, 1975, POWER), (2700, 2740, BATTERY),
            (3010, 3011, DOWNLOAD)]
    logger_log(rng, "Quillfin log of Tessarn River.Dat", "Quillfin SN 40217 - Tessarn River at Mill Bridge",
               40217, dt.datetime(2021, 3, 2, 10, 0), 3300, level, gaps, FT, 6, 5)


def dornveld(rng):
    def level(i):  # a storm sewer under the road, inches: dry weather with storms
        day = (i % 96) / 96.0
        dry = 2.2 + 0.8 * math.sin((day - 0.35) * 2 * math.pi)
        return dry + 9.5 * math.exp(-((i - 700) / 18.0) ** 2) + 14 * math.exp(-((i - 1650) / 25.0) ** 2)
    gaps = [(420, 421, DOWNLOAD), (980, 1010, BATTERY), (1200, 1230, SENSOR), (1900, 1960, POWER),
            (2480, 2481, DOWNLOAD), (2790, 2860, DEAD_BATTERIES)]
    logger_log(rng, "Quillfin log of Dornveld road.Dat", "Quillfin SN 38806 - Dornveld Road Culvert",
               38806, dt.datetime(2022, 10, 11, 14, 15), 3100, level, gaps, INCH, 20, 4)


def parshall(rng):
    """Flow through a 3 inch Parshall flume, from its head, every 5 minutes."""
    start = dt.datetime(2018, 6, 4, 0, 0)
    flow = []
    head = 0.2
    for i in range(4032):  # two weeks
        t = start + dt.timedelta(minutes=5 * i)
        hour = t.hour + t.minute / 60.0
        shift = 1.0 if 6 <= hour < 18 and t.weekday() < 5 else 0.35  # the plant's day shift
        target = 0.08 + 0.32 * shift + 0.05 * math.sin(hour / 24 * 2 * math.pi)
        head += 0.3 * (target - head) + rng.gauss(0, 0.006)
        head = max(0.03, head)
        cfs = 0.992 * head ** 1.547  # free flow, 3 inch throat, head in feet
        flow.append((t, rounded(cfs * 448.831, 2)))
    write_log("3 Inch Parshall.Dat", "5 Minutes", "3 Inch Parshall Flume - Creamery Outfall",
              [Pane("Flow (USG/min)", FLOW, USG_PER_MIN, [Series("Flow", 1, MIN5, flow)])])


def main():
    os.makedirs(OUT, exist_ok=True)
    formatted_wnb(random.Random(11))
    trend_doppler(random.Random(12))
    tessarn(random.Random(13))
    parshall(random.Random(14))
    dornveld(random.Random(15))


if __name__ == "__main__":
    main()
