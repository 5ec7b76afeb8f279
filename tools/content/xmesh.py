"""Pieces shared by the scripts that write DirectX ".x" meshes of boxes on joints."""


def fmt(v):
    return "%.6f" % v


def matrix(tx=0.0, ty=0.0, tz=0.0):
    """A translation as an ".x" FrameTransformMatrix body."""
    m = [1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, tx, ty, tz, 1]
    return ",".join(fmt(x) for x in m) + ";;"


def global_position(joints, name):
    """Where a joint sits in the bind pose: joints are (name, parent, offset from the parent)."""
    by_name = {j[0]: j for j in joints}
    x = y = z = 0.0
    while name:
        _, parent, (dx, dy, dz) = by_name[name]
        x, y, z = x + dx, y + dy, z + dz
        name = parent
    return x, y, z


def joint_frame_lines(joints):
    """The nested "Frame" blocks of a joint tree, from its root (the first joint): joints are
    (name, parent, rest offset)."""
    lines = []

    def frame(joint, depth):
        pad = "  " * depth
        _, _, (x, y, z) = next(j for j in joints if j[0] == joint)
        lines.append("%sFrame %s {" % (pad, joint))
        lines.extend(["%s  FrameTransformMatrix {" % pad, "%s    %s" % (pad, matrix(x, y, z)), "%s  }" % pad])
        for child in [j[0] for j in joints if j[1] == joint]:
            frame(child, depth + 1)
        lines.append("%s}" % pad)

    frame(joints[0][0], 0)
    return lines


def box(lo, hi, uv=None):
    """24 vertices (position, normal, uv) and 12 triangles of an axis-aligned box. Every vertex
    takes the uv given; without one each face spans the whole texture."""
    vertices, triangles = [], []
    faces = [((1, 0, 0), 0, 1), ((-1, 0, 0), 0, -1), ((0, 1, 0), 1, 1), ((0, -1, 0), 1, -1), ((0, 0, 1), 2, 1),
             ((0, 0, -1), 2, -1)]
    for normal, axis, sign in faces:
        u_axis, v_axis = [a for a in range(3) if a != axis]
        base = len(vertices)
        for du, dv in ((0, 0), (1, 0), (1, 1), (0, 1)):
            p = [0.0, 0.0, 0.0]
            p[axis] = hi[axis] if sign > 0 else lo[axis]
            p[u_axis] = hi[u_axis] if du else lo[u_axis]
            p[v_axis] = hi[v_axis] if dv else lo[v_axis]
            vertices.append((tuple(p), normal, uv if uv is not None else (du, dv)))
        # Wound so that the face looks along its normal.
        a, b, c, d = base, base + 1, base + 2, base + 3
        cross_sign = 1 if (u_axis, v_axis) in ((1, 2), (2, 0), (0, 1)) else -1
        if cross_sign * sign > 0:
            triangles += [(a, c, b), (a, d, c)]
        else:
            triangles += [(a, b, c), (a, c, d)]
    return vertices, triangles


def listed(items, pad, last=";"):
    """The lines of an ".x" list: items separated by commas, the last one closed by last."""
    return ["%s%s%s" % (pad, item, "," if i < len(items) - 1 else last) for i, item in enumerate(items)]


def joint_animation_lines(joint, rotation_keys, rest, last_frame):
    """One joint's entry in an ".x" animation set: its rotation keys, and position keys at frame 0
    and last_frame that hold its rest offset (the stock loader needs them to keep the offset
    while the joint turns)."""
    x, y, z = rest
    lines = ["  Animation {", "    {%s}" % joint, "    AnimationKey {", "      0;", "      %d;" % len(rotation_keys)]
    lines += listed(rotation_keys, "      ")
    lines += ["    }", "    AnimationKey {", "      2;", "      2;",
              "      0;3;%s,%s,%s;;," % (fmt(x), fmt(y), fmt(z)),
              "      %d;3;%s,%s,%s;;;" % (last_frame, fmt(x), fmt(y), fmt(z)), "    }", "  }"]
    return lines


def skinned_mesh_lines(mesh_name, vertices, triangles, owner, material, texture, joints, skin_joints,
                       materials=None, face_material=None):
    """The mesh frame of a skinned ".x" file, up to its skin weights: vertices, triangles,
    normals, texture coordinates, one material with the texture, and each skinned joint's
    weights (owner names the joint of every vertex; joints are (name, parent, offset)). Several
    materials are given as materials [(name, texture)] with each triangle's index in
    face_material. The caller closes the mesh ("  }", "}")."""
    if materials is None:
        materials = [(material, texture)]
    if face_material is None:
        face_material = [0] * len(triangles)
    lines = ["Frame %sMesh {" % mesh_name, "  FrameTransformMatrix {", "    " + matrix(), "  }",
             "  Mesh %s {" % mesh_name, "    %d;" % len(vertices)]
    lines += listed(["%s;%s;%s;" % tuple(fmt(c) for c in p) for p, _, _ in vertices], "    ")
    lines.append("    %d;" % len(triangles))
    lines += listed(["3;%d,%d,%d;" % t for t in triangles], "    ")
    lines += ["    MeshNormals {", "      %d;" % len(vertices)]
    lines += listed(["%s;%s;%s;" % tuple(fmt(c) for c in n) for _, n, _ in vertices], "      ")
    lines.append("      %d;" % len(triangles))
    lines += listed(["3;%d,%d,%d;" % t for t in triangles], "      ")
    lines += ["    }", "    MeshTextureCoords {", "      %d;" % len(vertices)]
    lines += listed(["%s;%s;" % (fmt(uv[0]), fmt(uv[1])) for _, _, uv in vertices], "      ")
    lines += ["    }", "    MeshMaterialList {", "      %d;" % len(materials), "      %d;" % len(triangles)]
    lines += listed([str(m) for m in face_material], "      ")
    for name, picture in materials:
        lines += ["      Material %s {" % name, "        1.000000;1.000000;1.000000;1.000000;;", "        10.000000;",
                  "        0.100000;0.100000;0.100000;;", "        0.000000;0.000000;0.000000;;",
                  '        TextureFilename { "%s"; }' % picture, "      }"]
    lines += ["    }", "    XSkinMeshHeader {", "      1;", "      1;", "      %d;" % len(skin_joints), "    }"]
    for name in skin_joints:
        mine = [i for i, o in enumerate(owner) if o == name]
        gx, gy, gz = global_position(joints, name)
        lines += ["    SkinWeights {", '      "%s";' % name, "      %d;" % len(mine)]
        lines += listed([str(v) for v in mine], "      ")
        lines += listed([fmt(1.0)] * len(mine), "      ")
        # Mesh space to joint space: back by the joint's bind position.
        lines += ["      " + matrix(-gx, -gy, -gz), "    }"]
    return lines


def obj_box_lines(boxes):
    """The vertex, texture-coordinate, normal and face lines of an OBJ made of boxes
    [(low, high)]."""
    lines, faces, count = [], [], 0
    for lo, hi in boxes:
        vertices, triangles = box(lo, hi)
        for p, n, uv in vertices:
            lines.append("v %s %s %s" % tuple(fmt(c) for c in p))
            lines.append("vt %s %s" % (fmt(uv[0]), fmt(uv[1])))
            lines.append("vn %s %s %s" % tuple(fmt(c) for c in n))
        # The OBJ loader turns the winding over: list each triangle the other way round.
        faces += [(count + a + 1, count + c + 1, count + b + 1) for a, b, c in triangles]
        count += len(vertices)
    lines += ["f %d/%d/%d %d/%d/%d %d/%d/%d" % (a, a, a, b, b, b, c, c, c) for a, b, c in faces]
    return lines
