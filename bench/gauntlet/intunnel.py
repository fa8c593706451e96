# Reads gauntlet --poses lines on stdin and says, for the fighter (kind 2), whether it is in the
# tunnel. Whether a point lies in the bore of the shipped tunnel (approximately: within the octagon's
# corner radius of a piece's bore axis, inside the piece's cube).
import math, re, sys
def rot(axis, ang, v):
    ax = [a / math.sqrt(sum(c*c for c in axis)) for a in axis]
    c, s = math.cos(ang), math.sin(ang)
    d = sum(a*b for a, b in zip(ax, v))
    cr = [ax[1]*v[2]-ax[2]*v[1], ax[2]*v[0]-ax[0]*v[2], ax[0]*v[1]-ax[1]*v[0]]
    return [v[i]*c + cr[i]*s + ax[i]*d*(1-c) for i in range(3)]
pieces = []
for line in open(sys.argv[1]):
    m = re.match(r'([SLRI]) \( (-?\d+) (-?\d+) (-?\d+) \) \( (\S+) (\S+) (\S+) \) (\S+)', line)
    if not m: continue
    t = m.group(1); cell = [int(m.group(i)) for i in (2, 3, 4)]
    axis = [float(m.group(i)) for i in (5, 6, 7)]; ht = float(m.group(8))
    if t in 'SI': arms = [[0, 0, 1], [0, 0, -1]]
    elif t == 'L': arms = [[0, 0, 1], [-1, 0, 0]]
    else: arms = [[0, 0, 1], [1, 0, 0]]
    arms = [rot(axis, ht * math.pi, a) for a in arms]
    pieces.append((t, [50 * c for c in cell], arms))
def where(p):
    for t, c, arms in pieces:
        q = [p[i] - c[i] for i in range(3)]
        if max(abs(x) for x in q) > 25: continue
        for a in arms:
            along = sum(x*y for x, y in zip(q, a))
            if along < -16.3: continue
            perp = math.sqrt(max(0, sum(x*x for x in q) - along * along)) if along > 0 else math.sqrt(sum(x*x for x in q))
            if perp < 16.3: return 'in bore of %s at %s' % (t, c)
        return 'in the WALL of %s at %s' % (t, c)
    return 'OUTSIDE the tunnel'
for line in sys.stdin:
    m = re.search(r'kind 2 at (\S+) (\S+) (\S+)', line)
    if m:
        p = [float(m.group(i)) for i in (1, 2, 3)]
        print(p, where(p))
