#pragma once

// The shape emitters of a particle system: one shared emission core (rate, life, colour, size,
// direction spread, start rotation) and the kinds that choose where a particle starts. Times are
// the device timer's milliseconds; directions are units per millisecond.

#include "visuals/Particle.h"

#include <aabbox3d.h>
#include <vector2d.h>

#include <vector>

namespace irr::scene {
class IMesh;
}

struct ParticleSettings;

// The settings every kind takes at construction; the defaults are those of a new settings record.
struct ParticleEmission
{
    irr::core::vector3df direction{0.0f, 0.01f, 0.0f};
    irr::u32 minParticlesPerSecond = 30;
    irr::u32 maxParticlesPerSecond = 40;
    irr::video::SColor minStartColor{0xFFFFFFFFu};
    irr::video::SColor maxStartColor{0xFFFFFFFFu};
    irr::u32 minLifeTime = 800;
    irr::u32 maxLifeTime = 1000;
    irr::s32 maxAngleDegrees = 0;
    irr::core::dimension2df minStartSize{1.0f, 1.0f};
    irr::core::dimension2df maxStartSize{2.0f, 2.0f};
};

// The common settings of an effect: "StartDirection" (units per second) becomes the emitter's
// direction per millisecond.
ParticleEmission particleEmissionFrom(const ParticleSettings& settings);

// The emission core shared by every kind. Rates and lives are kept ordered (Min <= Max): a
// setter that passes the other bound moves it along.
class ParticleEmitterCore : public ParticleEmitter
{
public:
    explicit ParticleEmitterCore(const ParticleEmission& emission);

    void setDirection(const irr::core::vector3df& direction) override { m_direction = direction; }
    void setMinParticlesPerSecond(irr::u32 rate) override;
    void setMaxParticlesPerSecond(irr::u32 rate) override;
    void setMinStartColor(const irr::video::SColor& color) override { m_minStartColor = color; }
    void setMaxStartColor(const irr::video::SColor& color) override { m_maxStartColor = color; }
    void setMaxStartSize(const irr::core::dimension2df& size) override { m_maxStartSize = size; }
    void setMinStartSize(const irr::core::dimension2df& size) override { m_minStartSize = size; }
    void setMinLifeTime(irr::u32 lifeTime) override;
    void setMaxLifeTime(irr::u32 lifeTime) override;
    void setMaxAngleDegrees(irr::s32 degrees) override { m_maxAngleDegrees = degrees; }

    const irr::core::vector3df& getDirection() const override { return m_direction; }
    irr::u32 getMinParticlesPerSecond() const override { return m_minParticlesPerSecond; }
    irr::u32 getMaxParticlesPerSecond() const override { return m_maxParticlesPerSecond; }
    const irr::video::SColor& getMinStartColor() const override { return m_minStartColor; }
    const irr::video::SColor& getMaxStartColor() const override { return m_maxStartColor; }
    const irr::core::dimension2df& getMaxStartSize() const override { return m_maxStartSize; }
    const irr::core::dimension2df& getMinStartSize() const override { return m_minStartSize; }
    irr::u32 getMinLifeTime() const override { return m_minLifeTime; }
    irr::u32 getMaxLifeTime() const override { return m_maxLifeTime; }
    irr::s32 getMaxAngleDegrees() const override { return m_maxAngleDegrees; }

    void setStartRotation(irr::f32 min, irr::f32 max) override { m_startRotation.set(min, max); }
    irr::core::vector2df getStartRotation() const override { return m_startRotation; }

protected:
    // "Direction" through "MaxLifeTime"; each kind writes its own attributes around them.
    void serializeCommon(irr::io::IAttributes* out) const;
    // Reads the common attributes that are present ("MaxAngleDegrees" and "StartRotation"
    // too), then puts the values right: a zero direction, rates in 1..200, ordered ranges.
    void deserializeCommon(irr::io::IAttributes* in);

    // A rate drawn from the range, per second, and the milliseconds between its particles
    // (infinite at rate 0).
    irr::f32 drawRate() const;
    static irr::f32 intervalOf(irr::f32 rate);
    // The timed batch: how many steps this call makes (0 = none yet); empties the output.
    irr::u32 takeTimedAmount(irr::u32 timeSinceLastCall);
    // Appends a record at position with the given velocity, spread and initialised. The spread
    // turns the velocity about spreadPivot (null: the origin).
    Particle& appendParticle(irr::u32 now, const irr::core::vector3df& position, const irr::core::vector3df& velocity,
                             bool oneSidedSpread = false, bool withStartRotation = true,
                             const irr::core::vector3df* spreadPivot = nullptr);
    void initParticle(Particle& p, irr::u32 now, bool oneSidedSpread, bool withStartRotation,
                      const irr::core::vector3df* spreadPivot = nullptr) const;
    irr::s32 finish(Particle*& outArray);

    irr::core::vector3df m_direction;
    irr::u32 m_minParticlesPerSecond = 0;
    irr::u32 m_maxParticlesPerSecond = 0;
    irr::video::SColor m_minStartColor;
    irr::video::SColor m_maxStartColor;
    irr::u32 m_minLifeTime = 0;
    irr::u32 m_maxLifeTime = 0;
    irr::s32 m_maxAngleDegrees = 0;
    irr::core::dimension2df m_minStartSize;
    irr::core::dimension2df m_maxStartSize;
    irr::core::vector2df m_startRotation;

    // Reused by every call; its capacity stays, so a steady emitter allocates nothing.
    std::vector<Particle> m_particles;
    irr::u32 m_timeAccumulator = 0;
};

// Emits at the node's origin by time, or, when the node moves, along the path it covered.
class ParticlePointEmitter : public ParticleEmitterCore
{
public:
    explicit ParticlePointEmitter(const ParticleEmission& emission = {});

    irr::s32 emit(irr::u32 now, irr::u32 timeSinceLastCall, Particle*& outArray) override;
    Type getType() const override { return Point; }

    void setParticlesPerDistance(irr::f32 min, irr::f32 max) { m_particlesPerDistance.set(min, max); }
    irr::core::vector2df getParticlesPerDistance() const { return m_particlesPerDistance; }
    // The distance the node moved in its last update; kept until set again.
    void setMovement(const irr::core::vector3df& movement) { m_movement = movement; }
    const irr::core::vector3df& getMovement() const { return m_movement; }

    void serializeAttributes(irr::io::IAttributes* out,
                             irr::io::SAttributeReadWriteOptions* options = nullptr) const override;
    void deserializeAttributes(irr::io::IAttributes* in,
                               irr::io::SAttributeReadWriteOptions* options = nullptr) override;

private:
    irr::core::vector2df m_particlesPerDistance;
    irr::core::vector3df m_movement;
    irr::f32 m_distanceAccumulator = 0.0f;
};

// Emits anywhere inside an axis-aligned box.
class ParticleBoxEmitter : public ParticleEmitterCore
{
public:
    explicit ParticleBoxEmitter(const irr::core::aabbox3df& box = {-3.0f, -3.0f, -3.0f, 3.0f, 3.0f, 3.0f},
                                const ParticleEmission& emission = {});

    irr::s32 emit(irr::u32 now, irr::u32 timeSinceLastCall, Particle*& outArray) override;
    Type getType() const override { return Box; }

    void setBox(const irr::core::aabbox3df& box) { m_box = box; }
    const irr::core::aabbox3df& getBox() const { return m_box; }

    void serializeAttributes(irr::io::IAttributes* out,
                             irr::io::SAttributeReadWriteOptions* options = nullptr) const override;
    void deserializeAttributes(irr::io::IAttributes* in,
                               irr::io::SAttributeReadWriteOptions* options = nullptr) override;

private:
    irr::core::aabbox3df m_box;
};

// Emits around an axis from "Center" along "Normal" × "Length", on the surface or inside.
class ParticleCylinderEmitter : public ParticleEmitterCore
{
public:
    ParticleCylinderEmitter(const irr::core::vector3df& center, irr::f32 radius, const irr::core::vector3df& normal,
                            irr::f32 length, bool outlineOnly = false, const ParticleEmission& emission = {});

    irr::s32 emit(irr::u32 now, irr::u32 timeSinceLastCall, Particle*& outArray) override;
    Type getType() const override { return Cylinder; }

    void setCenter(const irr::core::vector3df& center) { m_center = center; }
    void setNormal(const irr::core::vector3df& normal) { m_normal = normal; }
    void setRadius(irr::f32 radius) { m_radius = radius; }
    void setLength(irr::f32 length) { m_length = length; }
    void setOutlineOnly(bool outlineOnly) { m_outlineOnly = outlineOnly; }
    const irr::core::vector3df& getCenter() const { return m_center; }
    const irr::core::vector3df& getNormal() const { return m_normal; }
    irr::f32 getRadius() const { return m_radius; }
    irr::f32 getLength() const { return m_length; }
    bool getOutlineOnly() const { return m_outlineOnly; }

    void serializeAttributes(irr::io::IAttributes* out,
                             irr::io::SAttributeReadWriteOptions* options = nullptr) const override;
    void deserializeAttributes(irr::io::IAttributes* in,
                               irr::io::SAttributeReadWriteOptions* options = nullptr) override;

private:
    irr::core::vector3df m_center;
    irr::core::vector3df m_normal;
    irr::f32 m_radius;
    irr::f32 m_length;
    bool m_outlineOnly;
};

// Emits on a flat ring about "Center" in the XZ plane, "RingThickness" wide.
class ParticleRingEmitter : public ParticleEmitterCore
{
public:
    ParticleRingEmitter(const irr::core::vector3df& center, irr::f32 radius, irr::f32 ringThickness,
                        const ParticleEmission& emission = {});

    irr::s32 emit(irr::u32 now, irr::u32 timeSinceLastCall, Particle*& outArray) override;
    Type getType() const override { return Ring; }

    void setCenter(const irr::core::vector3df& center) { m_center = center; }
    void setRadius(irr::f32 radius) { m_radius = radius; }
    void setRingThickness(irr::f32 ringThickness) { m_ringThickness = ringThickness; }
    const irr::core::vector3df& getCenter() const { return m_center; }
    irr::f32 getRadius() const { return m_radius; }
    irr::f32 getRingThickness() const { return m_ringThickness; }

    void serializeAttributes(irr::io::IAttributes* out,
                             irr::io::SAttributeReadWriteOptions* options = nullptr) const override;
    void deserializeAttributes(irr::io::IAttributes* in,
                               irr::io::SAttributeReadWriteOptions* options = nullptr) override;

private:
    irr::core::vector3df m_center;
    irr::f32 m_radius;
    irr::f32 m_ringThickness;
};

// Emits inside a ball about "Center".
class ParticleSphereEmitter : public ParticleEmitterCore
{
public:
    ParticleSphereEmitter(const irr::core::vector3df& center, irr::f32 radius, const ParticleEmission& emission = {});

    irr::s32 emit(irr::u32 now, irr::u32 timeSinceLastCall, Particle*& outArray) override;
    Type getType() const override { return Sphere; }

    void setCenter(const irr::core::vector3df& center) { m_center = center; }
    void setRadius(irr::f32 radius) { m_radius = radius; }
    const irr::core::vector3df& getCenter() const { return m_center; }
    irr::f32 getRadius() const { return m_radius; }

    void serializeAttributes(irr::io::IAttributes* out,
                             irr::io::SAttributeReadWriteOptions* options = nullptr) const override;
    void deserializeAttributes(irr::io::IAttributes* in,
                               irr::io::SAttributeReadWriteOptions* options = nullptr) override;

private:
    irr::core::vector3df m_center;
    irr::f32 m_radius;
};

// Emits on the vertices of a mesh, on every vertex or on one random vertex per particle. It
// holds a reference to its mesh, so a source that lets the mesh go cannot leave it dangling.
class ParticleMeshEmitter : public ParticleEmitterCore
{
public:
    ParticleMeshEmitter(irr::scene::IMesh* mesh, bool useNormalDirection = true,
                        irr::f32 normalDirectionModifier = 100.0f, irr::s32 meshBufferIndex = -1,
                        bool everyMeshVertex = false, const ParticleEmission& emission = {});
    ~ParticleMeshEmitter() override;

    irr::s32 emit(irr::u32 now, irr::u32 timeSinceLastCall, Particle*& outArray) override;
    Type getType() const override { return Mesh; }

    void setMesh(irr::scene::IMesh* mesh);
    void setUseNormalDirection(bool useNormalDirection) { m_useNormalDirection = useNormalDirection; }
    void setNormalDirectionModifier(irr::f32 modifier) { m_normalDirectionModifier = modifier; }
    void setEveryMeshVertex(bool everyMeshVertex) { m_everyMeshVertex = everyMeshVertex; }
    irr::scene::IMesh* getMesh() const { return m_mesh; }
    bool isUsingNormalDirection() const { return m_useNormalDirection; }
    irr::f32 getNormalDirectionModifier() const { return m_normalDirectionModifier; }
    bool getEveryMeshVertex() const { return m_everyMeshVertex; }

    void setMeshBufferIndex(irr::s32 index) { m_meshBufferIndex = index; }
    irr::s32 getMeshBufferIndex() const { return m_meshBufferIndex; }
    // The source's position, added to every start position once set.
    void setOffset(const irr::core::vector3df& offset)
    {
        m_offset = offset;
        m_hasOffset = true;
    }
    const irr::core::vector3df& getOffset() const { return m_offset; }
    bool hasOffset() const { return m_hasOffset; }

    // The mesh kind keeps no attributes of its own: its owner restores it.
    void serializeAttributes(irr::io::IAttributes*, irr::io::SAttributeReadWriteOptions* = nullptr) const override {}
    void deserializeAttributes(irr::io::IAttributes*, irr::io::SAttributeReadWriteOptions* = nullptr) override {}

private:
    void countVertices();
    void emitOnVertex(irr::u32 now, irr::u32 buffer, irr::u32 vertex, bool oneSidedSpread);

    irr::scene::IMesh* m_mesh = nullptr; // one reference, dropped by setMesh and the destructor
    std::vector<irr::u32> m_vertexCounts;
    irr::u32 m_totalVertices = 0;
    irr::u32 m_bufferCount = 0;
    bool m_useNormalDirection;
    irr::f32 m_normalDirectionModifier;
    irr::s32 m_meshBufferIndex;
    bool m_everyMeshVertex;
    irr::core::vector3df m_offset;
    bool m_hasOffset = false;
};
