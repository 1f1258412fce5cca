#!/usr/bin/env python3
# Converts mplstereonet_examples_angelier_data.txt (strike, dip with the
# letter of its side, pitch with the letter of the strike end it is
# measured from, or, without a letter, the lineation's azimuth; all faults
# normal) to the data file's layout, independently of Tarsel:
# crete_table_converted.fdt, the reference of its test.
import math

def unit(trend, plunge):
    t, p = math.radians(trend), math.radians(plunge)
    return (math.cos(p) * math.sin(t), math.cos(p) * math.cos(t), -math.sin(p))

def compass(letters):
    return {'N': 0, 'NE': 45, 'E': 90, 'SE': 135, 'S': 180, 'SW': 225, 'W': 270, 'NW': 315}[letters]

def split(text):
    k = len(text)
    while k > 0 and text[k - 1].isalpha():
        k -= 1
    return float(text[:k]), text[k:]

out = ['# The Crete table of mplstereonet (Angelier 1979), converted by convert_crete_table.py']
for line in open('mplstereonet_examples_angelier_data.txt'):
    if line.startswith('#') or not line.strip():
        continue
    strike_text, dip_text, pitch_text = line.split()
    strike = float(strike_text)
    dip, side = split(dip_text)
    pitch, end = split(pitch_text)
    # The dip direction is strike +/- 90 on the side its letter names.
    dd = strike + 90 if math.cos(math.radians(strike + 90 - compass(side))) > 0 else strike - 90
    dd %= 360
    if end:
        along = strike if math.cos(math.radians(strike - compass(end))) > 0 else strike + 180
        a, d = unit(along, 0), unit(dd, dip)
        c, s = math.cos(math.radians(pitch)), math.sin(math.radians(pitch))
        v = [c * a[k] + s * d[k] for k in range(3)]
    else:
        # The azimuth of the lineation: its line in the plane.
        trend = pitch
        plunge = math.degrees(math.atan(math.tan(math.radians(dip)) * math.cos(math.radians(trend - dd))))
        v = list(unit(trend, plunge))
    if v[2] > 0:
        v = [-x for x in v]
    trend = math.degrees(math.atan2(v[0], v[1])) % 360
    plunge = math.degrees(math.asin(-v[2]))
    out.append('%.4f %.4f %.4f %.4f N' % (dd, dip, trend, plunge))
open('crete_table_converted.fdt', 'w').write('\n'.join(out) + '\n')
