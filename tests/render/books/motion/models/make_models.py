#!/usr/bin/env python3
"""Writes the motion book's small glTF models: a two-bone arm and a morphing tile, and their
quantized and meshopt-compressed variants made by Debian's gltfpack and a Draco one made by
draco_transcoder (which does not take morph targets)."""
import base64, json, math, struct, pathlib, subprocess

HERE = pathlib.Path(__file__).parent


class Gltf:
    def __init__(self):
        self.bin = bytearray()
        self.views, self.accessors = [], []

    def add(self, values, kind, fmt='f', ctype=5126, extra=None):
        while len(self.bin) % 4:
            self.bin.append(0)
        width = {'SCALAR': 1, 'VEC2': 2, 'VEC3': 3, 'VEC4': 4, 'MAT4': 16}[kind]
        flat = [x for v in values for x in (v if isinstance(v, (list, tuple)) else [v])]
        data = struct.pack('<%d%s' % (len(flat), fmt), *flat)
        self.views.append({'buffer': 0, 'byteOffset': len(self.bin), 'byteLength': len(data)})
        self.bin += data
        a = {'bufferView': len(self.views) - 1, 'componentType': ctype,
             'count': len(flat) // width, 'type': kind}
        if kind == 'VEC3' and fmt == 'f':
            a['min'] = [min(v[i] for v in values) for i in range(3)]
            a['max'] = [max(v[i] for v in values) for i in range(3)]
        a.update(extra or {})
        self.accessors.append(a)
        return len(self.accessors) - 1

    def write(self, name, doc):
        doc.update({'asset': {'version': '2.0'},
                    'buffers': [{'byteLength': len(self.bin), 'uri':
                                 'data:application/octet-stream;base64,' +
                                 base64.b64encode(bytes(self.bin)).decode()}],
                    'bufferViews': self.views, 'accessors': self.accessors})
        (HERE / name).write_text(json.dumps(doc, indent=1) + '\n')


def box(x0, x1, y0, y1, z0, z1):
    """Eight corners and twelve triangles (outward, counter-clockwise)."""
    p = [(x, y, z) for z in (z0, z1) for y in (y0, y1) for x in (x0, x1)]
    quads = [(0, 2, 3, 1), (4, 5, 7, 6), (0, 1, 5, 4), (2, 6, 7, 3), (0, 4, 6, 2), (1, 3, 7, 5)]
    tris = [t for a, b, c, d in quads for t in (a, b, c, a, c, d)]
    return p, tris


def arm():
    # Lies on the page (glTF y is up, out of it) along +z: 8 cm long, 1 cm thick, bending at 4 cm.
    g = Gltf()
    lower, tris = box(-0.005, 0.005, 0, 0.01, 0, 0.04)
    upper, _ = box(-0.005, 0.005, 0, 0.01, 0.04, 0.08)
    pos = lower + upper
    idx = tris + [t + 8 for t in tris]
    normals = [(0, 1, 0)] * 16
    joints = [(0, 0, 0, 0)] * 8 + [(1, 0, 0, 0)] * 8
    weights = [(1, 0, 0, 0)] * 16
    ibm = [[1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1],
           [1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, -0.04, 1]]
    s = math.sin(math.pi / 4)
    doc = {
        'scene': 0, 'scenes': [{'nodes': [0, 1]}],
        'nodes': [{'name': 'Arm', 'mesh': 0, 'skin': 0},
                  {'name': 'Shoulder', 'children': [2]},
                  {'name': 'Elbow', 'translation': [0, 0, 0.04]}],
        'skins': [{'joints': [1, 2], 'inverseBindMatrices': g.add(ibm, 'MAT4')}],
        'meshes': [{'primitives': [{'attributes': {
            'POSITION': g.add(pos, 'VEC3'), 'NORMAL': g.add(normals, 'VEC3'),
            'JOINTS_0': g.add(joints, 'VEC4', 'H', 5123),
            'WEIGHTS_0': g.add(weights, 'VEC4')},
            'indices': g.add(idx, 'SCALAR', 'H', 5123), 'material': 0}]}],
        'materials': [{'pbrMetallicRoughness': {'baseColorFactor': [1, 0, 0, 1]},
                       'extensions': {'KHR_materials_unlit': {}}}],
        'extensionsUsed': ['KHR_materials_unlit'],
        # The elbow turns 90 degrees about +y (its +z to +x) by t = 1 s and back by 2 s.
        'animations': [{'name': 'bend', 'channels': [
            {'sampler': 0, 'target': {'node': 2, 'path': 'rotation'}}],
            'samplers': [{'input': g.add([0, 1, 2], 'SCALAR'),
                          'output': g.add([(0, 0, 0, 1), (0, s, 0, s), (0, 0, 0, 1)], 'VEC4')}]}],
    }
    g.write('arm.gltf', doc)


def tile():
    # A 4 cm tile on the page; target 0 pulls its far edge out by 4 cm along +z, target 1 moves
    # it along +x. "grow" keys target 0's weight 0, 1, 0 at 0, 1, 2 s.
    g = Gltf()
    pos = [(-0.02, 0, -0.02), (0.02, 0, -0.02), (0.02, 0, 0.02), (-0.02, 0, 0.02)]
    far = [(0, 0, 0), (0, 0, 0), (0, 0, 0.04), (0, 0, 0.04)]
    side = [(0.02, 0, 0)] * 4
    doc = {
        'scene': 0, 'scenes': [{'nodes': [0]}],
        'nodes': [{'name': 'Tile', 'mesh': 0}],
        'meshes': [{'weights': [0, 0], 'primitives': [{
            'attributes': {'POSITION': g.add(pos, 'VEC3'),
                           'NORMAL': g.add([(0, 1, 0)] * 4, 'VEC3')},
            'targets': [{'POSITION': g.add(far, 'VEC3')}, {'POSITION': g.add(side, 'VEC3')}],
            'indices': g.add([0, 2, 1, 0, 3, 2], 'SCALAR', 'H', 5123), 'material': 0}]}],
        'materials': [{'pbrMetallicRoughness': {'baseColorFactor': [0, 0, 1, 1]},
                       'extensions': {'KHR_materials_unlit': {}}, 'doubleSided': True}],
        'extensionsUsed': ['KHR_materials_unlit'],
        'animations': [{'name': 'grow', 'channels': [
            {'sampler': 0, 'target': {'node': 0, 'path': 'weights'}}],
            'samplers': [{'input': g.add([0, 1, 2], 'SCALAR'),
                          'output': g.add([0, 0, 1, 0, 0, 0], 'SCALAR')}]}],
    }
    g.write('tile.gltf', doc)


def variants():
    for name, flags, out in [('tile', [], 'tile_quantized'), ('tile', ['-cc'], 'tile_meshopt'),
                             ('arm', ['-cc'], 'arm_meshopt.glb')]:
        out += '' if out.endswith('.glb') else '.gltf'
        subprocess.run(['gltfpack', '-i', str(HERE / (name + '.gltf')), '-o', str(HERE / out)] +
                       flags, check=True)
    subprocess.run(['draco_transcoder', '-i', str(HERE / 'arm.gltf'),
                    '-o', str(HERE / 'arm_draco.gltf')], check=True)


arm()
tile()
variants()
