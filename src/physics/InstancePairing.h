#pragma once

#include <SMaterial.h>
#include <irrTypes.h>

#include <vector>

class PhysicsObject;

// The settings of a material that decide whether two objects may share one merged draw, as
// one number (32-bit, wrapping): the type parameters and thickness, the culling switches, the
// first texture and the emissive, diffuse and ambient colours. Two materials with equal
// settings give equal numbers. A product that is not a number or does not fit 32 bits counts 0.
irr::u32 materialSignature(const irr::video::SMaterial& material);

// After a level load: pairs the physics objects that can be drawn from one instanced mesh.
// Each visible object without instances, in list order, takes as its instances the other
// objects that show the same mesh file with one matching, instancable material (the object
// shader's types of the plain, alpha-tested, wind and grass flag words), both with an id up to
// 1, neither skinned, parented in physics or already instanced, both with or both without a
// body, until its merged mesh is full. Returns how many pairs were joined.
int mergeInstancedObjects(const std::vector<PhysicsObject*>& objects);
// The same over every physics object of the run.
int mergeInstancedObjects();
