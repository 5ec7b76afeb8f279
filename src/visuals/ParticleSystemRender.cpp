#include "visuals/ParticleSystemNode.h"

using namespace irr;

void ParticleSystemNode::reallocateBuffers() {}

void ParticleSystemNode::render() {}
