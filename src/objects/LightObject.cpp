/*
 * Keeps a light's record in step with its scene node: attributes, place, fade, and the rules that
 * limit where and when it shines. In a tick OnAnimate tests the rules and moves the fade, which
 * scales the radius through setRadius. When the scene is registered, OnRegisterSceneNode refreshes
 * direction and boxes, registers the light for the whole scene unless an include expression is
 * set, and writes it into the lists of the physics objects its expressions name. Two radii are
 * kept apart: m_radius is the one that was set, m_data.Radius is that one times the fade.
 */
#include "objects/LightObject.h"

#include "core/EditorGeometry.h"
#include "core/RunState.h"
#include "levels/LevelInfo.h"
#include "objects/ObjectTypes.h"
#include "physics/PhysicsObject.h"
#include "render/EffectHandler.h"
#include "scene/AttributeFilter.h"
#include "scene/AttributeWriteFlags.h"
#include "scene/NodeExtensions.h"
#include "scene/NodeLabels.h"
#include "scene/PropertyBinder.h"
#include "scene/SceneLog.h"

#include <ICameraSceneNode.h>
#include <ISceneManager.h>
#include <IVideoDriver.h>

#include <cmath>

using namespace irr;

namespace {

// The order must match E_LIGHT_TYPE, since the index of a literal is the value setLightType casts:
// Point 0, Spot 1, Directional 2. The null entry ends the list.
const c8* const lightTypeLiterals[] = {"Point", "Spot", "Directional", nullptr};

bool isFiniteColour(const video::SColorf& c)
{
    return std::isfinite(c.r) && std::isfinite(c.g) && std::isfinite(c.b) && std::isfinite(c.a);
}

// A colour with a non-finite channel keeps the old one.
bool acceptColour(scene::ISceneNode* object, const char* attribute, const video::SColorf& colour)
{
    if (isFiniteColour(colour))
        return true;
    logRefusedAttribute(object, attribute, "is not a finite colour");
    return false;
}

// Takes the full opening angle, hence the half: a cone of 45 degrees gives cos(22.5) = 0.924, one
// of 0 gives 1, one of 180 gives 0. A wider cone therefore has the smaller cosine.
f32 halfConeCosine(f32 degrees) { return std::cos(degrees * core::DEGTORAD * 0.5f); }

} // namespace

// The light still carries the reference from new, besides the one a parent takes; nothing is
// dropped here, so that reference passes to the caller.
scene::ISceneNode* createLightObject(scene::ISceneNode* parent, scene::ISceneManager* manager)
{
    return new light(parent, manager, -1);
}

void registerLightType() { registerSceneObjectClass(SOT_LIGHT, &createLightObject); }

light::light(scene::ISceneNode* parent, scene::ISceneManager* manager, s32 id)
    : SceneObject(parent, manager, id, SOT_LIGHT)
{
    m_data.AmbientColor = video::SColorf(0.0f, 0.0f, 0.0f, 1.0f);
    m_data.DiffuseColor = video::SColorf(1.0f, 1.0f, 1.0f, 1.0f);
    // White lifted as the shaders expect it: channel / 255 * 0.3 + 0.7.
    const f32 specular = 255.0f / 255.0f * 0.3f + 0.7f;
    m_data.SpecularColor = video::SColorf(specular, specular, specular, 1.0f);
    // Y is the linear term, one over the radius, the same relation setRadius keeps later.
    m_data.Attenuation = core::vector3df(0.5f, 1.0f / DefaultRadius, 0.0f);
    m_data.OuterCone = 45.0f;
    m_data.InnerCone = 0.0f;
    m_data.Falloff = 1.0f;
    m_data.Direction = core::vector3df(0.0f, 0.0f, 1.0f);
    m_data.Type = video::ELT_POINT;
    m_data.CastShadows = true;
    // The cosines are derived from the cone angles, so they must follow the assignments above.
    m_cosOuterCone = halfConeCosine(m_data.OuterCone);
    m_cosInnerCone = halfConeCosine(m_data.InnerCone);
    // The fade stands at its end: fully on.
    m_fade.from = 0.0f;
    m_fade.to = 1.0f;
    m_fade.duration = 1.0f;
    m_fade.elapsed = 1.0f;
    m_fade.value = m_fade.previous = 1.0f;
    m_fade.ease = FloatTween::EaseSmooth;
    // Needs the fade value set above: at 1 the effective radius equals the set one.
    m_data.Radius = m_radius * m_fade.value;
    // A tag names every object that carries it, hidden ones included.
    m_includeExpression.getContext().includeHidden = true;
    m_excludeExpression.getContext().includeHidden = true;
    setName("light");
    // Comes last because it reads the type, cone and radius to build the boxes.
    updateLight();
}

light::~light() = default;

// The table is built once, on the first call, and extends the one of SceneObject. Entries that
// name a field are written directly; those with a setter go through its checks and keep derived
// values such as the cone cosines right, so a new attribute with a limited range or a dependent
// value needs a setter.
const PropertyTable& light::properties()
{
    using L = light;
    static const PropertyTable table = makePropertyTable<L>(&SceneObject::properties(), [](auto& t) {
        t.add("VisibleInSublevelOnly", &L::m_visibleInSublevelOnly);
        t.add("AmbientColor", &L::getAmbientColor, &L::setAmbientColor);
        t.add("SpecularColor", &L::getSpecularColor, &L::setSpecularColor);
        t.add("LightType", &L::getLightType, &L::setLightType).enumeration(lightTypeLiterals);
        t.add("DiffuseColor", &L::getDiffuseColor, &L::setDiffuseColor);
        t.add("Attenuation", &L::getAttenuation, &L::setAttenuation);
        t.add("Radius", &L::getRadius, &L::setRadius);
        t.add("OuterCone", &L::getOuterCone, &L::setOuterCone);
        t.add("InnerCone", &L::getInnerCone, &L::setInnerCone);
        t.add("Falloff", &L::getFalloff, &L::setFalloff);
        t.add("StartExpression", &L::getStartExpression, &L::setStartExpression).as(PVK_EXPRESSION);
        t.add("IncludeExpression", &L::getIncludeExpression, &L::setIncludeExpression).as(PVK_EXPRESSION);
        t.add("ExcludeExpression", &L::getExcludeExpression, &L::setExcludeExpression).as(PVK_EXPRESSION);
        t.add("HighPriority", &L::m_highPriority);
        t.add("CullDistance", &L::getCullDistance, &L::setCullDistance);
        t.add("AllowInMultipass", &L::m_allowInMultipass);
        t.add("AllowBackLighting", &L::m_allowBackLighting);
        t.add("NightOnly", &L::m_nightOnly);
    });
    return table;
}

// ---- the record -------------------------------------------------------------------------------

void light::setLightData(const video::SLight& data)
{
    // Replaces the whole record but not m_radius, so the next setRadius, a fade step included,
    // puts m_radius times the fade back into Radius. The boxes stay as they are until updateLight
    // runs.
    m_data = data;
    m_cosOuterCone = halfConeCosine(data.OuterCone);
    m_cosInnerCone = halfConeCosine(data.InnerCone);
}

// Black diffuse light counts as off; alpha is left out of the test because OnAnimate uses it for
// the back-lighting switch. The radius tested is the faded one, so a light faded out completely is
// off and is not registered. A directional light has no use for a radius and passes with 0.
bool light::isLightOn() const
{
    const video::SColorf& c = m_data.DiffuseColor;
    if (c.r == 0.0f && c.g == 0.0f && c.b == 0.0f)
        return false;
    if (m_data.Radius == 0.0f && m_data.Type != video::ELT_DIRECTIONAL)
        return false;
    return IsVisible;
}

void light::setRadius(f32 r)
{
    if (!acceptNonNegativeAttribute(this, "Radius", r))
        return;
    // Keeps the set radius and derives the rest. With r = 10 and a fade of 0.5, Radius becomes 5
    // while Attenuation.Y stays 1 / 10, as it follows the unfaded radius. A radius of 0 gives Y =
    // 0 instead of a division by zero.
    m_radius = r;
    m_data.Radius = r * m_fade.value;
    m_data.Attenuation.Y = r != 0.0f ? 1.0f / r : 0.0f;
    updateLight();
}

void light::setLightType(s32 type)
{
    // The range is checked before the cast, so the record never takes a value outside the
    // enumeration from here. Boxes and culling still fit the old type until updateLight runs, at
    // the latest on the next registration.
    if (type < video::ELT_POINT || type > video::ELT_DIRECTIONAL) {
        logRefusedAttribute(this, "LightType", "is not a light type");
        return;
    }
    m_data.Type = static_cast<video::E_LIGHT_TYPE>(type);
}

// Looks at the two object expressions, the night rule and the cull distance, where 0 means no
// limit. The start expression and the sublevel flag do not count here.
bool light::isUnrestricted() const
{
    return !m_includeExpression.hasText() && !m_excludeExpression.hasText() && !m_nightOnly && m_cullDistance == 0.0f;
}

void light::setAmbientColor(const video::SColorf& colour)
{
    if (acceptColour(this, "AmbientColor", colour))
        m_data.AmbientColor = colour;
}

void light::setDiffuseColor(const video::SColorf& colour)
{
    if (acceptColour(this, "DiffuseColor", colour))
        m_data.DiffuseColor = colour;
}

void light::setSpecularColor(const video::SColorf& colour)
{
    if (acceptColour(this, "SpecularColor", colour))
        m_data.SpecularColor = colour;
}

void light::setAttenuation(const core::vector3df& attenuation)
{
    // The Y given here holds only until the next setRadius, which writes one over the radius
    // again; a moving fade calls that too.
    if (acceptFiniteAttribute(this, "Attenuation", attenuation))
        m_data.Attenuation = attenuation;
}

void light::setOuterCone(f32 degrees)
{
    if (!acceptFiniteAttribute(this, "OuterCone", degrees))
        return;
    m_data.OuterCone = degrees;
    // The cosine must change together with the angle. The range box also depends on this angle, at
    // the 180 degree mark, and catches up in updateLight.
    m_cosOuterCone = halfConeCosine(degrees);
}

void light::setInnerCone(f32 degrees)
{
    if (!acceptFiniteAttribute(this, "InnerCone", degrees))
        return;
    m_data.InnerCone = degrees;
    m_cosInnerCone = halfConeCosine(degrees);
}

void light::setFalloff(f32 falloff)
{
    if (acceptFiniteAttribute(this, "Falloff", falloff))
        m_data.Falloff = falloff;
}

void light::setCullDistance(f32 distance)
{
    if (acceptNonNegativeAttribute(this, "CullDistance", distance))
        m_cullDistance = distance;
}

// Rebuilds what follows from the node's transform, type and radius. Reads the absolute
// transformation as it stands and does not update it, so it has to run again after the node moves;
// OnRegisterSceneNode does this.
void light::updateLight()
{
    const core::matrix4& world = getAbsoluteTransformation();
    const core::vector3df position = world.getTranslation();
    if (m_data.Type == video::ELT_SPOT || m_data.Type == video::ELT_DIRECTIONAL) {
        // The light shines along its local +Z. Only the rotation is wanted here, and normalizing
        // gives a unit vector.
        core::vector3df direction(0.0f, 0.0f, 1.0f);
        world.rotateVect(direction);
        m_data.Direction = direction.normalize();
    }
    // Taken from the set radius, not the faded one, so the boxes keep their size while the light
    // fades.
    const f32 h = BoxReach * m_radius;
    switch (m_data.Type) {
    case video::ELT_POINT:
    case video::ELT_SPOT:
        m_rangeBox = core::aabbox3df(-h, -h, -h, h, h, h);
        // A spot cone narrower than a half space reaches only forwards.
        if (m_data.Type == video::ELT_SPOT && m_data.OuterCone < 180.0f)
            m_rangeBox.MinEdge.Z = 0.0f;
        setAutomaticCulling(scene::EAC_FRUSTUM_BOX);
        m_data.Position = position;
        break;
    default:
        m_rangeBox = core::aabbox3df(0, 0, 0, 0, 0, 0);
        // The box of a directional light is empty, so a frustum test against it would say nothing
        // about its reach; culling is turned off instead.
        setAutomaticCulling(scene::EAC_OFF);
        break;
    }
    // Unlike the range box, which is local to the node, this one lies in world space around the
    // light's position. It is a full cube even for a spot that reaches only forwards.
    m_influenceBox = core::aabbox3df(position - core::vector3df(h, h, h), position + core::vector3df(h, h, h));
}

// Answers in two ways. A plain value with matches excludes just its first match; otherwise the
// compiled tree is asked whether it refers to the object. The expression is not compiled here, so
// without a tree the answer is false; addToObjectLists does the compiling.
bool light::excludesObject(scene::ISceneNode* object)
{
    if (!object || !m_excludeExpression.hasText())
        return false;
    if (m_excludeExpression.isPlainValue() && !m_excludeExpression.getMatches().empty())
        return m_excludeExpression.firstMatch() == object;
    if (const ExpressionNode* tree = m_excludeExpression.getTree())
        return tree->refersTo(isSceneObjectType(object));
    return false;
}

// ---- per tick and per frame ---------------------------------------------------------------------

void light::OnAnimate(u32 timeMs)
{
    // The shaders read the back-lighting switch from the diffuse alpha.
    m_data.DiffuseColor.a = m_allowBackLighting ? 1.0f : 0.0f;
    // The render pipeline's second walk of the scene is no new tick: the fade moved already.
    if (!runState().renderOnlyPass) {
        // Decided afresh in each tick: a single failing rule sets it, and it falls back to false
        // once they all hold. Outside the running game it stays false and the fade stands still.
        m_faded = false;
        // A directional light never fades: its rules have no effect.
        if (runState().runtimeActive && m_data.Type != video::ELT_DIRECTIONAL) {
            // Compares squares to spare the root: a cull distance of 100 fades the light beyond a
            // squared distance of 10000. A distance of 0 switches the rule off, and without an
            // active camera it is passed over.
            if (m_cullDistance != 0.0f && SceneManager)
                if (scene::ICameraSceneNode* camera = SceneManager->getActiveCamera())
                    if (camera->getAbsolutePosition().getDistanceFromSQ(getAbsolutePosition())
                        > m_cullDistance * m_cullDistance)
                        m_faded = true;
            if (m_nightOnly)
                if (const LevelInfo* info = LevelInfo::getCurrent(); info && !info->isNightTime())
                    m_faded = true;
            // An empty start expression is no rule; the text is tested first so that it is not
            // evaluated.
            if (m_startExpression.hasText() && !m_startExpression.evaluate(this))
                m_faded = true;
            // Runs towards 1 while no rule fails and back towards 0 otherwise, so a light dims
            // over time rather than switching at once.
            m_fade.update(runState().getDeltaTime(), !m_faded);
            // Passes the set radius back in, which only recomputes the effective radius and what
            // depends on it. Skipped while the fade rests, as setRadius also rebuilds the boxes.
            if (m_fade.value != m_fade.previous)
                setRadius(m_radius);
        }
        queueDebugShapes();
    }
    SceneObject::OnAnimate(timeMs);
}

void light::queueDebugShapes()
{
    if (!runState().runtimeActive || !editorGeometryVisible || !isLightOn())
        return;
    LevelInfo* info = LevelInfo::getCurrent();
    // Several ticks can pass before the shapes are drawn. The draw count stored with the flag
    // tells whether this light has already queued its shapes since the last draw, so they are not
    // piled up.
    if (!info || (m_debugShapesQueued && m_debugShapesDrawCount == info->getDebugDrawCount()))
        return;
    m_debugShapesQueued = true;
    m_debugShapesDrawCount = info->getDebugDrawCount();
    const core::matrix4& world = getAbsoluteTransformation();
    video::SColor colour = m_data.DiffuseColor.toSColor();
    DebugShape shape;
    shape.position = world.getTranslation();
    if (m_data.Type != video::ELT_DIRECTIONAL && m_data.Radius > 0.0f) {
        // Replaces the alpha from the record, which carries the back-lighting switch and would
        // make the shape fully clear or fully opaque. 0x40 is about a quarter, thin enough to see
        // through.
        colour.setAlpha(0x40);
        shape.kind = 1;
        shape.size = m_data.Radius;
        shape.colour = colour.color;
        info->queueDebugShape(shape);
    }
    // A spot gets both shapes, a point light only the first, a directional light only this one.
    // The same record is reused, so the position set above still applies.
    if (m_data.Type != video::ELT_POINT) {
        core::vector3df direction(0.0f, 0.0f, 1.0f);
        world.rotateVect(direction);
        colour.setAlpha(0xc0);
        shape.direction = direction.normalize();
        shape.size = 1.0f;
        shape.colour = colour.color;
        shape.arrow = true;
        info->queueDebugShape(shape);
    }
}

void light::OnRegisterSceneNode()
{
    // Must come first: position, direction and boxes then match the node's current transform
    // before the light is handed on.
    updateLight();
    m_registered = false;
    // A light with an include expression is kept out of the scene's own light list and reaches
    // objects only through the lists filled below. The parent is asked as well, since IsVisible
    // covers this node alone.
    if (isLightOn() && !m_includeExpression.hasText() && (!Parent || Parent->isVisible())) {
        // A light marked for its sublevel only is held back from the scene list when it stands
        // inside one; outside any sublevel the mark has no effect.
        const bool sceneLight = !m_visibleInSublevelOnly || !findEnclosingSubLevel(this);
        if (sceneLight && SceneManager) {
            SceneManager->registerNodeForRendering(this, scene::ESNRP_LIGHT);
            m_registered = true;
        }
    }
    // The objects' lists are emptied after every frame: rebuilt here whether or not the light
    // is on or shown.
    if (m_includeExpression.hasText())
        addToObjectLists(m_includeExpression, true);
    if (m_excludeExpression.hasText())
        addToObjectLists(m_excludeExpression, false);
    if (IsVisible && m_renderEnabled)
        for (scene::ISceneNode* child : Children)
            child->OnRegisterSceneNode();
}

// Writes this light into the include or exclude list of each matching physics object and of the
// physics objects below it, and registers those objects with the effect handler if there is one.
// Matches of other types are passed over, children included.
void light::addToObjectLists(Expression& expression, bool including)
{
    // Built with the expression's own context, which lists hidden objects too.
    if (!expression.isPlainValue() && !expression.getTree())
        expression.compileFor(this, &expression.getContext());
    // Collected anew on each call, so objects that appeared, went away or changed since the last
    // frame are taken into account.
    expression.collectMatches(this);
    EffectHandler* lights = objectEffectHandler();
    const auto add = [&](PhysicsObject* object) {
        if (including)
            object->addIncludedLight(this);
        else
            object->addExcludedLight(this);
        if (lights)
            lights->registerObject(object);
    };
    for (SceneObject* match : expression.getMatches()) {
        auto* object = dynamic_cast<PhysicsObject*>(match);
        if (!object)
            continue;
        // The object itself is added before its children are searched.
        add(object);
        // The physics objects below it are lit (or kept dark) with it.
        m_scratchNodes.set_used(0);
        // The scratch array is emptied for each match but keeps its memory, so repeated walks need
        // few allocations.
        collectSceneNodesOfType(SOT_PHYSICS, m_scratchNodes, object);
        for (u32 i = 0; i < m_scratchNodes.size(); ++i) {
            auto* below = dynamic_cast<PhysicsObject*>(m_scratchNodes[i]);
            // Nested matches would otherwise list a child twice: if the child matched first, the
            // walk below its parent finds the light already there and skips it.
            if (!below || (including ? below->hasIncludedLight(this) : below->hasExcludedLight(this)))
                continue;
            add(below);
        }
    }
}

void light::render()
{
    // Draws editor aids only, when the bounding box flag is set; the lighting itself does not come
    // from here.
    if (!(DebugDataVisible & scene::EDS_BBOX) || !SceneManager)
        return;
    video::IVideoDriver* driver = SceneManager->getVideoDriver();
    if (!driver)
        return;
    // The boxes and the line are in the node's local space, so the world matrix places and turns
    // them. Lighting is off to show the plain colours.
    driver->setTransform(video::ETS_WORLD, AbsoluteTransformation);
    video::SMaterial material;
    material.Lighting = false;
    driver->setMaterial(material);
    const video::SColor colour = m_data.DiffuseColor.toSColor();
    // The range box of a directional light is empty, so a line along local +Z shows its direction
    // instead.
    if (m_data.Type == video::ELT_DIRECTIONAL)
        driver->draw3DLine(core::vector3df(0, 0, 0), core::vector3df(0, 0, m_data.Radius), colour);
    else
        driver->draw3DBox(m_rangeBox, colour);
    driver->draw3DBox(m_markerBox, video::SColor(255, 255, 255, 0));
}

void light::setVisible(bool visible)
{
    // The plain form: no catch-up tick for a light that shows again.
    if (visible != IsVisible) {
        IsVisible = visible;
        // Children are told the combined state: if something above this node is hidden they stay
        // hidden, even when this node itself is shown again. A call that changes nothing does not
        // reach them.
        for (scene::ISceneNode* child : Children)
            if (NodeExtensions* ext = nodeExtensions(child))
                ext->setParentVisible(visible && m_parentVisible);
    }
}

// ---- files and copies -----------------------------------------------------------------------------

void light::chooseAttributesToWrite(AttributeFilter& filter, io::SAttributeReadWriteOptions* options) const
{
    SceneObject::chooseAttributesToWrite(filter, options);
    // Their values come from the shaders' own lighting model: never kept in files.
    filter.skip("AmbientColor");
    filter.skip("SpecularColor");
    // For the editor the two object expressions are written even when empty; in other output an
    // empty one is left out.
    if (hasWriteFlag(options, io::EARWF_FOR_EDITOR))
        return;
    if (!m_includeExpression.hasText())
        filter.skip("IncludeExpression");
    if (!m_excludeExpression.hasText())
        filter.skip("ExcludeExpression");
}

void light::serializeAttributes(io::IAttributes* out, io::SAttributeReadWriteOptions* options) const
{
    if (out)
        SceneObject::serializeAttributes(out, options);
}

void light::deserializeAttributes(io::IAttributes* in, io::SAttributeReadWriteOptions* options)
{
    if (!in)
        return;
    SceneObject::deserializeAttributes(in, options);
    // The type and cone setters leave the boxes alone, so they are rebuilt once all attributes are
    // in. Otherwise a light read as a spot could keep the box of a point light until its next
    // registration.
    updateLight();
}

// Copies the light's own state but not m_radius, which clone sets beforehand, nor the influence
// box, which depends on where the copy stands and is rebuilt by updateLight.
void light::copyLightFrom(const light& source)
{
    m_data = source.m_data;
    m_cosOuterCone = source.m_cosOuterCone;
    m_cosInnerCone = source.m_cosInnerCone;
    m_rangeBox = source.m_rangeBox;
    m_visibleInSublevelOnly = source.m_visibleInSublevelOnly;
    m_allowInMultipass = source.m_allowInMultipass;
    m_allowBackLighting = source.m_allowBackLighting;
    m_highPriority = source.m_highPriority;
    m_nightOnly = source.m_nightOnly;
    m_faded = source.m_faded;
    // Only the text is taken over, as the copy evaluates and compiles its expressions with itself
    // as the object.
    m_startExpression.setText(source.m_startExpression.getText());
    m_includeExpression.setText(source.m_includeExpression.getText());
    m_excludeExpression.setText(source.m_excludeExpression.getText());
    m_cullDistance = source.m_cullDistance;
    // The copy stands where the source's fade stands, so that its effective radius (copied
    // with the record) keeps following the fade.
    m_fade.value = source.m_fade.value;
    m_fade.previous = source.m_fade.previous;
    m_fade.elapsed = source.m_fade.elapsed;
}

scene::ISceneNode* light::clone(scene::ISceneNode* newParent, scene::ISceneManager* newManager)
{
    if (!newParent)
        newParent = Parent;
    if (!newManager)
        newManager = SceneManager;
    auto* copy = new light(newParent, newManager, -1);
    // While a level is edited or baked the copy takes the first free id at or above this one's.
    const s32 id = registerObjectId(copy, ID);
    copy->cloneMembers(this, newManager);
    // Must run before copyLightFrom, which then puts the source's record over it. With a radius of
    // 10 and a fade of 0.5 this first gives an effective radius of 10, then the record brings 5
    // along with the fade. The other way round, an Attenuation.Y set by hand would be lost to one
    // over the radius.
    copy->setRadius(m_radius);
    copy->copyLightFrom(*this);
    // Set after the members are copied, so that the id chosen above is the one that stays. With 0
    // no id was chosen and the copy is left as it is.
    if (id != 0)
        copy->setID(id);
    if (newParent)
        copy->drop(); // the parent holds it; without one the caller gets the only reference
    return copy;
}
