#!/usr/bin/python3
"""Reference positions for the orbit tests, from Debian's python3-sgp4 and
python3-ephem: for each step, the sub-satellite point of python3-sgp4's TEME
position turned by the IAU 1982 sidereal time onto the WGS-84 ellipsoid,
whether that position is in Earth's umbra (a cone, the Sun from the
Astronomical Almanac's formula), and the look angles python3-ephem gives
(refraction off).

Usage: orbit_reference.py TLE_FILE UNIX_SECONDS STEP COUNT [LAT LON ALT_M]
       orbit_reference.py TLE_FILE --at T1,T2,... LAT LON ALT_M
       orbit_reference.py TLE_FILE --passes UNIX_SECONDS COUNT LAT LON ALT_M
(--passes: python3-ephem's next passes, "aos tca los max_elevation" each.)
Prints: seconds lat lon alt sunlit [elevation azimuth range, from python3-sgp4's
position, then elevation azimuth range as python3-ephem gives them]
"""
import math
import sys
from datetime import datetime, timezone

import ephem
from sgp4.api import WGS72, Satrec
from sgp4.propagation import gstime

A = 6378.137
F = 1 / 298.257223563
E2 = F * (2 - F)


def geodetic(x, y, z):
    p = math.hypot(x, y)
    lat = math.atan2(z, p * (1 - E2))
    for _ in range(20):
        n = A / math.sqrt(1 - E2 * math.sin(lat) ** 2)
        lat = math.atan2(z + n * E2 * math.sin(lat), p)
    n = A / math.sqrt(1 - E2 * math.sin(lat) ** 2)
    return math.degrees(lat), math.degrees(math.atan2(y, x)), p / math.cos(lat) - n


def sunlit(r, jd):
    n = jd - 2451545.0
    L = math.radians((280.460 + 0.9856474 * n) % 360)
    g = math.radians((357.528 + 0.9856003 * n) % 360)
    lam = L + math.radians(1.915 * math.sin(g) + 0.020 * math.sin(2 * g))
    eps = math.radians(23.439 - 0.0000004 * n)
    s = (math.cos(lam), math.cos(eps) * math.sin(lam), math.sin(eps) * math.sin(lam))
    dist = (1.00014 - 0.01671 * math.cos(g) - 0.00014 * math.cos(2 * g)) * 149597870.7
    along = -sum(a * b for a, b in zip(r, s))
    if along <= 0:
        return 1
    off = math.sqrt(sum((a + along * b) ** 2 for a, b in zip(r, s)))
    sin_half = (696000.0 - 6378.137) / dist
    apex = 6378.137 / sin_half
    if along >= apex:
        return 1
    return 1 if off >= (apex - along) * math.tan(math.asin(sin_half)) else 0


def look(station, sat):
    lat, lon = math.radians(station[0]), math.radians(station[1])
    h = station[2] / 1000.0
    n = A / math.sqrt(1 - E2 * math.sin(lat) ** 2)
    site = ((n + h) * math.cos(lat) * math.cos(lon), (n + h) * math.cos(lat) * math.sin(lon),
            (n * (1 - E2) + h) * math.sin(lat))
    d = [a - b for a, b in zip(sat, site)]
    south = (math.sin(lat) * math.cos(lon) * d[0] + math.sin(lat) * math.sin(lon) * d[1]
             - math.cos(lat) * d[2])
    east = -math.sin(lon) * d[0] + math.cos(lon) * d[1]
    up = math.cos(lat) * math.cos(lon) * d[0] + math.cos(lat) * math.sin(lon) * d[1] + math.sin(lat) * d[2]
    rng = math.sqrt(sum(v * v for v in d))
    return math.degrees(math.asin(up / rng)), math.degrees(math.atan2(east, -south)) % 360, rng


def main():
    lines = [l.rstrip() for l in open(sys.argv[1]) if l.strip()]
    line1 = next(l for l in lines if l.startswith("1 "))
    line2 = next(l for l in lines if l.startswith("2 "))
    sat = Satrec.twoline2rv(line1, line2, WGS72)
    body = ephem.readtle("SAT", line1, line2)
    if sys.argv[2] == "--passes":
        station = [float(v) for v in sys.argv[5:8]]
        obs = ephem.Observer()
        obs.lat, obs.lon, obs.elevation, obs.pressure = str(station[0]), str(station[1]), station[2], 0
        obs.date = ephem.Date(datetime.fromtimestamp(float(sys.argv[3]), timezone.utc).replace(tzinfo=None))
        epoch = ephem.Date("1970/1/1")
        for _ in range(int(sys.argv[4])):
            rise, _, tca, top, setting, _ = obs.next_pass(body, singlepass=True)
            seconds = [(float(x) - float(epoch)) * 86400.0 for x in (rise, tca, setting)]
            print("%.3f %.3f %.3f %.6f" % (seconds[0], seconds[1], seconds[2], math.degrees(top)))
            obs.date = setting + ephem.minute
        return
    if sys.argv[2] == "--at":
        times = [float(v) for v in sys.argv[3].split(",")]
        station = [float(v) for v in sys.argv[4:7]]
    else:
        start, step, count = float(sys.argv[2]), float(sys.argv[3]), int(sys.argv[4])
        times = [start + k * step for k in range(count)]
        station = [float(v) for v in sys.argv[5:8]] if len(sys.argv) > 5 else None
    for t in times:
        jd_whole = math.floor(t / 86400.0) + 2440587.5
        fr = (t - (jd_whole - 2440587.5) * 86400.0) / 86400.0
        error, r, _ = sat.sgp4(jd_whole, fr)
        if error != 0:
            print("%.3f fails %d" % (t, error))
            continue
        gmst = gstime(jd_whole + fr)
        x = math.cos(gmst) * r[0] + math.sin(gmst) * r[1]
        y = -math.sin(gmst) * r[0] + math.cos(gmst) * r[1]
        lat, lon, alt = geodetic(x, y, r[2])
        row = "%.3f %.9f %.9f %.9f %d" % (t, lat, lon, alt, sunlit(r, jd_whole + fr))
        if station:
            row += " %.9f %.9f %.9f" % look(station, (x, y, r[2]))
            obs = ephem.Observer()
            obs.lat = str(station[0])
            obs.lon = str(station[1])
            obs.elevation = station[2]
            obs.pressure = 0
            obs.date = ephem.Date(datetime.fromtimestamp(t, timezone.utc).replace(tzinfo=None))
            body.compute(obs)
            row += " %.9f %.9f %.9f" % (math.degrees(body.alt), math.degrees(body.az),
                                          body.range / 1000.0)
        print(row)


main()
