/*
 * Shows a text in the world in one of two ways, chosen by the font path's extension. With an "xml"
 * bitmap font the object keeps one mesh, lays its quads out in world space for the active camera
 * and draws them itself. With another font the glyphs are scene nodes under an outer node, which
 * turns and scales, and an inner node, which shifts for the alignment. Changes of text, font, size
 * or alignment end in rebuildText; OnRegisterSceneNode then fits the result to the camera each
 * frame, and render draws the bitmap mesh. The colour and render flags in m_material serve both
 * ways.
 */
#include "objects/TextObject.h"

#include "core/DeviceAccess.h"
#include "core/Event.h"
#include "core/RunState.h"
#include "core/language/LanguageManager.h"
#include "core/util/FileUtils.h"
#include "core/util/TextUtils.h"
#include "gui/font/BitmapFont.h"
#include "gui/font/CGUITTFont.h"
#include "objects/ObjectTypes.h"
#include "physics/PhysicsObjectLook.h"
#include "scene/AttributeFilter.h"
#include "scene/NodeLabels.h"
#include "scene/PropertyBinder.h"
#include "scene/SceneLog.h"
#include "scene/SceneObjectClone.h"
#include "scene/UserLevelPaths.h"

#include <IAttributes.h>
#include <ICameraSceneNode.h>
#include <IGUIEnvironment.h>
#include <IGUISpriteBank.h>
#include <IMeshSceneNode.h>
#include <ISceneManager.h>
#include <ITexture.h>
#include <IVideoDriver.h>
#include <IrrlichtDevice.h>
#include <SMesh.h>
#include <SMeshBuffer.h>

#include <cmath>
#include <cstring>

using namespace irr;

// The order must match the alignment numbers: a word's place in the list is the value
// setHorizontalAlign gets, with Center as the last one it accepts. The null ends the list.
const c8* const textAlignmentLiterals[] = {"Left", "Right", "Center", nullptr};

namespace {

scene::ISceneNode* createTextObject(scene::ISceneNode* parent, scene::ISceneManager* manager)
{
    return new TextObject(parent, manager, -1);
}

// Four vertices a character; the buffers' 16-bit indices reach this many.
constexpr u32 kMaxCharactersPerBuffer = 65536 / 4 - 1;

// Whether the path's extension (after its last ".") is ext, in any letter case.
bool hasExtension(const core::stringc& path, const c8* ext)
{
    // Only what follows the last dot counts: "a.b.xml" has the extension "xml". A path without a
    // dot has none and never matches.
    const s32 dot = path.findLast('.');
    return dot >= 0 && equalsIgnoringAsciiCase(path.c_str() + dot + 1, ext);
}

// A bare name (no folder, no extension) is a font of the current language; anything else
// names a file.
bool isLanguageFontName(const c8* path) { return std::strpbrk(path, "./\\") == nullptr; }

// The object shader's material for flag word 1, or the type the material has.
void applyShaderType(video::SMaterial& material)
{
    // The service may be unset, and a negative answer means there is no such material; in both
    // cases the material keeps the type it had.
    const ObjectLookServices& look = objectLookServices();
    const int type = look.materialTypeForFlags ? look.materialTypeForFlags(1) : -1;
    if (type >= 0)
        material.MaterialType = static_cast<video::E_MATERIAL_TYPE>(type);
}

// Null when there is no device.
gui::IGUIEnvironment* guiEnvironment()
{
    IrrlichtDevice* device = getGameDevice();
    return device ? device->getGUIEnvironment() : nullptr;
}

} // namespace

void registerTextType() { registerSceneObjectClass(SOT_TEXT, &createTextObject); }

const PropertyTable& TextObject::properties()
{
    using T = TextObject;
    // Built once, on the first call, and chained to the base class's table. The two camera
    // switches bind straight to their fields because they are read anew each frame; the other
    // entries go through setters, since a change there needs a rebuild.
    static const PropertyTable table = makePropertyTable<T>(&SceneObject::properties(), [](auto& t) {
        t.add("FontPath", &T::getFontPath, &T::setFontPath).as(PVK_PATH);
        t.add("FontSize", &T::getFontSize, &T::setFontSize);
        t.add("Text", &T::getTextAttribute, &T::setTextAttribute);
        t.add("FaceCamera", &T::m_faceCamera);
        t.add("ScaleToCamera", &T::m_scaleToCamera);
        t.add("HorizontalAlign", &T::getHorizontalAlign, &T::setHorizontalAlign).enumeration(textAlignmentLiterals);
    });
    return table;
}

TextObject::TextObject(scene::ISceneNode* parent, scene::ISceneManager* manager, s32 id, s32 typeId)
    : SceneObject(parent, manager, id, typeId)
{
    m_material.MaterialType = video::EMT_TRANSPARENT_ALPHA_CHANNEL;
    m_material.DiffuseColor = video::SColor(0xFF000000);
    // The alpha test's threshold: one step of 255, so that fully transparent texels are dropped
    // and soft glyph edges stay.
    m_material.MaterialTypeParam = 1.0f / 255.0f;
    m_material.ZBuffer = video::ECFN_LESSEQUAL;
    m_material.Lighting = false;
    // Glyphs test depth but do not write it, so the clear parts of a quad cannot hide what is
    // drawn later behind them.
    m_material.ZWriteEnable = false;
    m_material.BackfaceCulling = false;
    if (LanguageManager* language = LanguageManager::getInstance())
        m_fontPath = language->getFontPath("MenuSmall").c_str();
    // The outer node comes first: loadBitmapFont empties it, and the TrueType builder does nothing
    // without it.
    makeOuterNode();
    loadBitmapFont();
    if (LanguageManager* language = LanguageManager::getInstance()) {
        // The link list belongs to this object, so the language manager's handler goes when the
        // object does. It exists only if there was a language manager at construction.
        m_handlerLinks = std::make_unique<OwnerLinkList>();
        language->languageReloaded.addHandler(Callback<>(this, &TextObject::onLanguageReloaded), m_handlerLinks.get());
    }
}

void TextObject::onLanguageReloaded()
{
    // A key's text and a language's font follow the language; bitmap texts show literally.
    const bool key = !m_text.empty() && m_text[0] == L'$';
    if (!usesBitmapFont() && (key || isLanguageFontName(m_fontPath.c_str())))
        rebuildText();
}

TextObject::~TextObject()
{
    // Each pointer here holds a reference of its own, besides those held by parents, so each is
    // dropped once.
    if (m_glyphMesh)
        m_glyphMesh->drop();
    dropFonts();
    if (m_innerNode)
        m_innerNode->drop();
    if (m_outerNode)
        m_outerNode->drop();
}

void TextObject::dropFonts()
{
    if (m_trueTypeFont)
        m_trueTypeFont->drop();
    m_trueTypeFont = nullptr;
    if (m_bitmapFont)
        m_bitmapFont->drop();
    m_bitmapFont = nullptr;
}

void TextObject::makeOuterNode()
{
    if (!SceneManager)
        return;
    m_outerNode = new SceneObject(this, SceneManager, -1);
    m_outerNode->setName("EmptyParent");
    m_outerNode->setIsDebugObject(true);
    // One unit of font space is a tenth of a world unit, times the factor that brings a language
    // font to the wanted size. orientTrueTypeText sets the same scale again each frame.
    const f32 scale = 0.1f * m_fontScale;
    m_outerNode->setScale(core::vector3df(scale, scale, scale));
    // This object's reference stays with it, besides the one this node holds as a child.
}

// Removal goes through the deletion queue because taking a child out at once would change the list
// this loop walks. The outer node is a debug object too, but the text hangs on it, so it is
// spared.
void TextObject::removeDebugChildren()
{
    for (scene::ISceneNode* child : Children)
        if (child->isDebugObject() && child != m_outerNode && SceneManager)
            SceneManager->addToDeletionQueue(child);
}

// Decided by the path, not by what was loaded: an "xml" path whose font cannot be found still
// counts as a bitmap font, and no TrueType font takes its place.
bool TextObject::usesBitmapFont() const { return hasExtension(m_fontPath, "xml"); }

// ---- attributes ------------------------------------------------------------------------------

void TextObject::setText(const core::stringw& text)
{
    if (text == m_text)
        return;
    m_text = text;
    rebuildText();
}

void TextObject::setTextAttribute(const wchar_t* text)
{
    // A null text counts as an empty one.
    const wchar_t* given = text ? text : L"";
    if (m_text == given)
        return;
    m_text = given;
    rebuildText();
}

void TextObject::setFontPath(const c8* path)
{
    const c8* text = path ? path : "";
    if (m_fontPath == text)
        return;
    // Font files follow the content-path rule; a bare name is a language font.
    if (!isLanguageFontName(text) && !isAllowedLevelPath(text, getSceneNodeLabel(this, false).c_str(), "FontPath"))
        return;
    // The old font goes before the path changes, and the path must be set before loadBitmapFont,
    // which reads it. A refused path returned above, so the old font then stays in use.
    if (m_bitmapFont)
        m_bitmapFont->drop();
    m_bitmapFont = nullptr;
    m_fontPath = text;
    loadBitmapFont();
    if (!usesBitmapFont()) {
        // The mesh must go with the bitmap font: getMaterial, getMaterialCount and setColor take
        // its presence as the sign that the text is drawn from it.
        if (m_glyphMesh)
            m_glyphMesh->drop();
        m_glyphMesh = nullptr;
        m_glyphs.clear();
    }
    rebuildText();
    setColor(m_material.DiffuseColor);
}

void TextObject::setFontSize(s32 size)
{
    // A refused size leaves the old one. For a language font the size only changes the outer
    // node's scale; for a font file it is the size the file is loaded at.
    if (size <= 0 || size > MaxFontSize) {
        logRefusedAttribute(this, "FontSize", "is not from 1 to 1024");
        return;
    }
    if (size == m_fontSize)
        return;
    m_fontSize = size;
    rebuildText();
}

void TextObject::setHorizontalAlign(s32 alignment)
{
    if (alignment < AlignLeft || alignment > AlignCenter || alignment == m_alignment)
        return;
    // The rebuild is for TrueType texts, whose inner node holds the shift. A bitmap text reads the
    // alignment anew at each layout.
    m_alignment = alignment;
    rebuildText();
}

void TextObject::chooseAttributesToWrite(AttributeFilter& filter, io::SAttributeReadWriteOptions* options) const
{
    SceneObject::chooseAttributesToWrite(filter, options);
    // A bitmap font has the one size it was drawn at.
    if (usesBitmapFont())
        filter.skip("FontSize");
}

void TextObject::deserializeAttributes(io::IAttributes* in, io::SAttributeReadWriteOptions* options)
{
    if (!in)
        return;
    // Older levels had a size but no alignment, and their texts began at the position.
    if (!in->existsAttribute("HorizontalAlign") && in->existsAttribute("FontSize"))
        m_alignment = AlignLeft;
    SceneObject::deserializeAttributes(in, options);
    if (in->existsAttribute("ColorTop"))
        m_material.DiffuseColor = in->getAttributeAsColor("ColorTop");
    // Until now the colour is only in m_material; this carries it to the vertices and buffers that
    // exist.
    setColor(m_material.DiffuseColor);
    updateBoundingBox();
    // The bitmap font and its textures are fetched again at the next OnAnimate, not here.
    m_fontDirty = true;
}

// ---- fonts -----------------------------------------------------------------------------------

void TextObject::loadBitmapFont()
{
    // Clears what a TrueType text left behind, whatever the new font is. With the inner node gone,
    // rebuildTrueTypeText cannot reuse the old glyph nodes and makes new ones.
    if (m_outerNode)
        m_outerNode->removeAll();
    if (m_innerNode)
        m_innerNode->drop();
    m_innerNode = nullptr;
    m_glyphNodes.clear();
    if (!usesBitmapFont())
        return;
    gui::IGUIFontBitmap* font = BitmapFont::get(guiEnvironment(), m_fontPath.c_str());
    if (!font)
        return;
    // Grabbed before the old font is dropped, since both may be the same object.
    font->grab();
    if (m_bitmapFont)
        m_bitmapFont->drop();
    m_bitmapFont = font;
    if (m_glyphMesh)
        m_glyphMesh->drop();
    m_glyphMesh = new scene::SMesh();
    gui::IGUISpriteBank* bank = font->getSpriteBank();
    const u32 textures = bank ? bank->getTextureCount() : 0;
    // One buffer for each texture of the sprite bank, in the same order, so that a sprite frame's
    // texture number is also the index of its buffer.
    for (u32 i = 0; i < textures; ++i) {
        auto* buffer = new scene::SMeshBuffer();
        buffer->Material = m_material;
        buffer->Material.setTexture(0, bank->getTexture(i));
        m_glyphMesh->addMeshBuffer(buffer);
        // The mesh holds its own reference now.
        buffer->drop();
    }
    // Glyphs store offsets into the buffers of the mesh just replaced, so they cannot outlive it.
    m_glyphs.clear();
}

void TextObject::reloadFontIfDirty()
{
    if (!m_fontDirty)
        return;
    // Cleared before the font is looked up, so a failed lookup is not repeated each frame; the
    // flag has to be set again for another try.
    m_fontDirty = false;
    if (!usesBitmapFont())
        return;
    gui::IGUIFontBitmap* font = BitmapFont::get(guiEnvironment(), m_fontPath.c_str());
    if (!font)
        return;
    if (font != m_bitmapFont) {
        font->grab();
        if (m_bitmapFont)
            m_bitmapFont->drop();
        m_bitmapFont = font;
    }
    if (!m_glyphMesh)
        return;
    // Only the textures are exchanged; the vertices and their texture coordinates stay as
    // rebuildBitmapText left them. The loop stops at the smaller of the two counts.
    gui::IGUISpriteBank* bank = font->getSpriteBank();
    for (u32 i = 0; bank && i < m_glyphMesh->getMeshBufferCount() && i < bank->getTextureCount(); ++i)
        m_glyphMesh->getMeshBuffer(i)->getMaterial().setTexture(0, bank->getTexture(i));
}

// ---- building the text -----------------------------------------------------------------------

void TextObject::rebuildText()
{
    ++m_rebuildCount;
    if (usesBitmapFont())
        rebuildBitmapText();
    else
        rebuildTrueTypeText();
}

// Makes everything about the quads that does not depend on the camera: texture coordinates,
// colours, indices and a Glyph record for each. The positions stay zero until layOutBitmapText
// fills them in.
void TextObject::rebuildBitmapText()
{
    if (!m_bitmapFont || !m_glyphMesh)
        return;
    m_glyphs.clear();
    for (u32 i = 0; i < m_glyphMesh->getMeshBufferCount(); ++i) {
        auto* buffer = static_cast<scene::SMeshBuffer*>(m_glyphMesh->getMeshBuffer(i));
        buffer->Vertices.set_used(0);
        buffer->Indices.set_used(0);
    }
    gui::IGUISpriteBank* bank = m_bitmapFont->getSpriteBank();
    if (!bank)
        return;
    const video::SColor colour = m_material.DiffuseColor;
    const core::array<gui::SGUISprite>& sprites = bank->getSprites();
    const core::array<core::recti>& rects = bank->getPositions();
    bool cut = false;
    for (u32 n = 0; n < m_text.size(); ++n) {
        const wchar_t* c = m_text.c_str() + n;
        const u32 spriteNo = m_bitmapFont->getSpriteNoFromChar(c);
        // A character without a sprite or a frame is passed over: it gets no quad and adds nothing
        // to the sum of widths used in the layout.
        if (spriteNo >= sprites.size() || sprites[spriteNo].Frames.empty())
            continue;
        const gui::SGUISpriteFrame& frame = sprites[spriteNo].Frames[0];
        if (frame.rectNumber >= rects.size() || frame.textureNumber >= m_glyphMesh->getMeshBufferCount())
            continue;
        auto* buffer = static_cast<scene::SMeshBuffer*>(m_glyphMesh->getMeshBuffer(frame.textureNumber));
        // At 16383 characters a buffer has 65532 vertices, the highest index being 65531, which
        // still fits in 16 bits. Further characters on this texture are left out, but those on
        // other textures still go in.
        if (buffer->Vertices.size() / 4 >= kMaxCharactersPerBuffer) {
            cut = true;
            continue;
        }
        const core::recti& rect = rects[frame.rectNumber];
        video::ITexture* texture = bank->getTexture(frame.textureNumber);
        // The sprite rectangles are in pixels of the source image, so its original size is the
        // right divisor even if the driver resized the texture.
        const core::dimension2du size = texture ? texture->getOriginalSize() : core::dimension2du();
        // The null driver's textures have no size: any scale will do there.
        const f32 w = size.Width > 0 ? static_cast<f32>(size.Width) : 1.0f;
        const f32 h = size.Height > 0 ? static_cast<f32>(size.Height) : 1.0f;
        // Half a texel wider on every side, so that the edges sample inside the glyph.
        const f32 left = rect.UpperLeftCorner.X / w - 0.5f / w;
        // For a glyph from pixel 10 to 20 on a texture 256 wide, left is 9.5 / 256 and right is
        // 20.5 / 256.
        const f32 right = rect.LowerRightCorner.X / w + 0.5f / w;
        const f32 top = rect.UpperLeftCorner.Y / h - 0.5f / h;
        const f32 bottom = rect.LowerRightCorner.Y / h + 0.5f / h;
        const u32 firstVertex = buffer->Vertices.size();
        const u32 firstIndex = buffer->Indices.size();
        // Bottom right, top right, top left, bottom left: layOutBitmapText writes the positions in
        // this same order, so the two must change together.
        const core::vector2df coords[4] = {{right, bottom}, {right, top}, {left, top}, {left, bottom}};
        for (const core::vector2df& uv : coords)
            buffer->Vertices.push_back(video::S3DVertex(0, 0, 0, 0, 0, -1, colour, uv.X, uv.Y));
        // Two triangles that share the diagonal from corner 0 to corner 2. The second glyph in a
        // buffer starts at vertex 4 and gets 4, 6, 5 and 4, 7, 6.
        for (u32 offset : {0u, 2u, 1u, 0u, 3u, 2u})
            buffer->Indices.push_back(static_cast<u16>(firstVertex + offset));
        Glyph glyph;
        glyph.texture = frame.textureNumber;
        glyph.width = static_cast<f32>(rect.getWidth());
        // The first character has no predecessor, so null is passed instead of a pointer before
        // the text.
        glyph.kerning = static_cast<f32>(m_bitmapFont->getKerningWidth(c, n > 0 ? c - 1 : nullptr));
        glyph.firstIndex = firstIndex;
        glyph.firstVertex = firstVertex;
        m_glyphs.push_back(glyph);
    }
    if (cut && !m_tooLongLogged) {
        // Logged once for the object's life, not at each rebuild.
        m_tooLongLogged = true;
        logWithObject("Warning: the text is too long for its font; the rest is left out.", this, true, ELL_WARNING);
    }
    // Measured in font pixels on the whole string; layOutBitmapText turns it into the world size
    // that the glyphs share.
    m_pixelSize = m_bitmapFont->getDimension(m_text.c_str());
}

// Finds the font, resolves a language key, then updates or remakes the glyph nodes and shifts them
// for the alignment. A file font is loaded at the wanted size, so only a language font needs a
// scale other than 1.
void TextObject::rebuildTrueTypeText()
{
    if (!m_outerNode)
        return;
    f32 fontScale = 1.0f;
    CGUITTFont* font = nullptr;
    const bool named = isLanguageFontName(m_fontPath.c_str());
    if (!m_fontPath.empty() && named) {
        if (LanguageManager* language = LanguageManager::getInstance()) {
            // The language may hand out another kind of font, which the cast turns into null.
            font = dynamic_cast<CGUITTFont*>(language->getFont(m_fontPath.c_str()));
            const s32 namedSize = language->getScaledFontSize(m_fontPath.c_str());
            // A language font comes at its own size and is scaled to the wanted one: size 32 from
            // a font of size 16 gives 2, and so an outer node scale of 0.2.
            if (font && namedSize > 0)
                fontScale = static_cast<f32>(m_fontSize) / static_cast<f32>(namedSize);
        }
    }
    // Only a file path is read as a file: a bare name the language lacks gives no font.
    if (!font && !m_fontPath.empty() && !named)
        font = CGUITTFont::getFont(m_fontPath, static_cast<u32>(m_fontSize), 0);
    const wchar_t* shown = m_text.c_str();
    LanguageManager* language = LanguageManager::getInstance();
    // Only what is shown is translated. m_text keeps the key, so that onLanguageReloaded can have
    // it looked up again.
    if (font && !m_text.empty() && m_text[0] == L'$' && language)
        shown = language->getLocalizedText(m_text.c_str()).c_str();

    m_outerNode->setPosition(core::vector3df(0, 0, 0));
    m_outerNode->updateAbsolutePosition();
    m_fontScale = fontScale;
    // A new text of as many glyphs in the same font (a clock's next second) moves and
    // re-textures the glyph nodes it has; any other change makes them again.
    const bool kept = font && font == m_trueTypeFont && m_innerNode && !m_glyphNodes.empty()
                      && font->updateTextNodes(shown, m_glyphNodes, m_material.DiffuseColor, false);
    if (kept) {
        m_innerNode->setPosition(core::vector3df(0, 0, 0));
        m_innerNode->updateAbsolutePosition();
        for (scene::ISceneNode* node : m_glyphNodes)
            node->updateAbsolutePosition();
        updateGlyphMaterials();
        updateBoundingBox();
    } else {
        // Held before the old one goes: it may be the same font.
        if (font)
            font->grab();
        // Taken off the parent first, then our own reference is dropped, which frees the old inner
        // node if nobody else holds it.
        m_outerNode->removeAll();
        m_glyphNodes.clear();
        if (m_innerNode)
            m_innerNode->drop();
        m_innerNode = nullptr;
        if (m_trueTypeFont)
            m_trueTypeFont->drop();
        // Takes over the reference grabbed above; null when no font was found.
        m_trueTypeFont = font;

        // Made even without a font, because the alignment step below moves the inner node in
        // either case.
        m_innerNode = new SceneObject(m_outerNode, SceneManager, -1);
        m_innerNode->setName("EmptySubParent");
        m_innerNode->setIsDebugObject(true);
        // The outer node holds it as a child; this reference is ours.

        if (font) {
            m_glyphNodes = font->addTextNodes(shown, SceneManager, m_innerNode, m_material.DiffuseColor, false);
            updateGlyphMaterials();
            updateBoundingBox();
        }
    }

    const f32 width = m_glyphBox.MaxEdge.X - m_glyphBox.MinEdge.X;
    // The glyphs start at the inner node's origin, so Left needs no shift. The box is never
    // narrower than its starting range from -1 to 1: glyphs from 0 to 100 give a width of 101, and
    // thus -50.5 for Center and -101 for Right.
    f32 offset = 0.0f;
    if (m_alignment == AlignCenter)
        offset = -width / 2.0f;
    else if (m_alignment == AlignRight)
        offset = -width;
    m_glyphBox.MinEdge.X += offset;
    m_glyphBox.MaxEdge.X += offset;
    m_innerNode->setPosition(core::vector3df(offset, 0, 0));
    // Parents before children, since an absolute position is worked out from the parent's.
    m_outerNode->updateAbsolutePosition();
    m_innerNode->updateAbsolutePosition();
    for (scene::ISceneNode* node : m_glyphNodes)
        node->updateAbsolutePosition();
    // Measured again because m_box has to take in the shift just given to the inner node.
    if (font)
        updateBoundingBox();
}

// Keeps m_glyphBox in the inner node's space and m_box in this object's. A bitmap text has no
// inner node, so it returns early here and gets its box from layOutBitmapText.
void TextObject::updateBoundingBox()
{
    if (!m_outerNode || !m_innerNode)
        return;
    // A start with some volume keeps the box from being empty when there are no glyphs.
    m_glyphBox = core::aabbox3df(-1, -1, -1, 1, 1, 1);
    for (scene::ISceneNode* node : m_glyphNodes) {
        core::aabbox3df box = node->getBoundingBox();
        node->getRelativeTransformation().transformBoxEx(box);
        m_glyphBox.addInternalBox(box);
    }
    m_box = m_glyphBox;
    // From the inside out: first the inner node's shift, then the outer node's turn and scale.
    m_innerNode->getRelativeTransformation().transformBoxEx(m_box);
    m_outerNode->getRelativeTransformation().transformBoxEx(m_box);
}

// Runs again each frame from OnRegisterSceneNode, so a change made to m_material through
// getMaterial reaches the glyph nodes without a rebuild. Textures are left alone, as each glyph
// node has its own.
void TextObject::updateGlyphMaterials()
{
    for (scene::ISceneNode* node : m_glyphNodes) {
        for (u32 i = 0; i < node->getMaterialCount(); ++i) {
            video::SMaterial& material = node->getMaterial(i);
            applyShaderType(material);
            material.AmbientColor = m_material.AmbientColor;
            material.DiffuseColor = m_material.DiffuseColor;
            material.EmissiveColor = m_material.EmissiveColor;
            material.SpecularColor = m_material.SpecularColor;
            material.Shininess = m_material.Shininess;
            material.Lighting = m_material.Lighting;
            material.ZWriteEnable = m_material.ZWriteEnable;
            material.ZBuffer = m_material.ZBuffer;
            material.BlendOperation = video::EBO_ADD;
        }
    }
}

void TextObject::setColor(video::SColor colour)
{
    m_material.DiffuseColor = colour;
    if (m_glyphMesh) {
        // The object shader takes the colour from the material, the fixed pipeline from the
        // vertices: both carry it.
        for (u32 i = 0; i < m_glyphMesh->getMeshBufferCount(); ++i)
            m_glyphMesh->getMeshBuffer(i)->getMaterial().DiffuseColor = colour;
        for (const Glyph& glyph : m_glyphs) {
            if (glyph.texture >= m_glyphMesh->getMeshBufferCount())
                continue;
            auto* buffer = static_cast<scene::SMeshBuffer*>(m_glyphMesh->getMeshBuffer(glyph.texture));
            // The second bound keeps a record that reaches past the buffer's end from writing
            // outside it.
            for (u32 v = glyph.firstVertex; v < glyph.firstVertex + 4 && v < buffer->Vertices.size(); ++v)
                buffer->Vertices[v].Color = colour;
            // Without the dirty mark a copy of the vertices in video memory would keep the old
            // colour.
            buffer->setDirty(scene::EBT_VERTEX);
        }
    }
    // The glyph nodes draw unlit, so their vertices carry the colour too.
    for (scene::ISceneNode* node : m_glyphNodes) {
        auto* meshNode = static_cast<scene::IMeshSceneNode*>(node);
        scene::IMesh* mesh = meshNode->getMesh();
        for (u32 b = 0; mesh && b < mesh->getMeshBufferCount(); ++b) {
            scene::IMeshBuffer* buffer = mesh->getMeshBuffer(b);
            // Other vertex types have a different size, so stepping through them as S3DVertex
            // would write to the wrong places.
            if (buffer->getVertexType() != video::EVT_STANDARD)
                continue;
            auto* vertices = static_cast<video::S3DVertex*>(buffer->getVertices());
            for (u32 v = 0; v < buffer->getVertexCount(); ++v)
                vertices[v].Color = colour;
            buffer->setDirty(scene::EBT_VERTEX);
        }
    }
}

// ---- each frame ------------------------------------------------------------------------------

void TextObject::OnAnimate(u32 timeMs)
{
    // Done before the scene is registered, so that this frame already uses the refreshed font and
    // textures.
    reloadFontIfDirty();
    SceneObject::OnAnimate(timeMs);
}

void TextObject::OnRegisterSceneNode()
{
    if (!IsVisible || !m_renderEnabled)
        return;
    updateGlyphMaterials();
    // TrueType glyph nodes draw themselves, so the object registers for them only to show its
    // debug box while the game is not running. A bitmap text is registered in layOutBitmapText.
    if (!runState().runtimeActive && DebugDataVisible && !m_glyphNodes.empty())
        SceneManager->registerNodeForRendering(this, scene::ESNRP_TRANSPARENT);
    if (m_bitmapFont && m_glyphMesh)
        layOutBitmapText();
    else if (!usesBitmapFont())
        orientTrueTypeText();
    // Comes last: the base class goes on to the children, and the outer node has its new turn and
    // scale by then.
    SceneObject::OnRegisterSceneNode();
}

// Writes the quads' corners in world coordinates, since render draws them with an identity
// transform. Without an active camera the text is not registered, and so not drawn.
void TextObject::layOutBitmapText()
{
    scene::ICameraSceneNode* camera = SceneManager ? SceneManager->getActiveCamera() : nullptr;
    if (!camera)
        return;
    const core::vector3df position = getAbsolutePosition();
    // A text 200 pixels wide on an object with an X scale of 2 becomes 200 * 0.1 * 2 = 40 units
    // wide. The scale is the object's own, without its parents'.
    f32 width = static_cast<f32>(m_pixelSize.Width) * 0.1f * RelativeScale.X;
    f32 height = static_cast<f32>(m_pixelSize.Height) * 0.1f * RelativeScale.Y;
    if (m_scaleToCamera) {
        // The factor is 1 at 20 units from the camera and 2 at 40, so the text keeps about the
        // same size on the screen.
        const f32 distance = 0.05f * camera->getAbsolutePosition().getDistanceFrom(position);
        width *= distance;
        height *= distance;
    }
    m_worldSize.X = width != 0.0f ? width : 1.0f;
    m_worldSize.Y = height != 0.0f ? height : 1.0f;

    // The text's length in font pixels, kerning included. Each glyph gets its share of the world
    // width by dividing by it, so it must not be zero.
    f32 total = 0.0f;
    for (const Glyph& glyph : m_glyphs)
        total += glyph.width + glyph.kerning;
    if (total < 0.0f)
        total = 1.0f;
    if (total == 0.0f)
        total = 1.0f;

    core::vector3df view;
    core::vector3df up;
    if (m_faceCamera) {
        // The camera's own viewing direction, not the line to the text, so the quads stand
        // parallel to the screen wherever the text is.
        view = camera->getTarget() - camera->getAbsolutePosition();
        up = camera->getUpVector();
    } else {
        view = core::vector3df(0, 0, 1);
        up = core::vector3df(0, 1, 0);
        AbsoluteTransformation.rotateVect(view);
        AbsoluteTransformation.rotateVect(up);
    }
    view.normalize();
    core::vector3df horizontal = up.crossProduct(view);
    // Up and view are parallel, so they give no sideways direction. Swapping X and Y of up
    // provides one: (0, 1, 0) becomes (1, 0, 0).
    if (horizontal.getLength() == 0.0f)
        horizontal = core::vector3df(up.Y, up.X, up.Z);
    horizontal.normalize();
    // Points down, not up: for a view along +Z with +Y up it is (0, -1, 0) times half the height.
    // Adding it therefore gives a glyph's bottom edge.
    const core::vector3df vertical = horizontal.crossProduct(view).normalize() * (height * 0.5f);

    // The middle of the first glyph's left edge. With a width of 40, Left starts 40 units back and
    // so ends at the position, Center starts 20 back, and Right starts at the position itself.
    core::vector3df start = position;
    if (m_alignment == AlignLeft)
        start -= horizontal * width;
    else if (m_alignment == AlignCenter)
        start -= horizontal * (width * 0.5f);
    const core::vector3df normal = -view;
    for (const Glyph& glyph : m_glyphs) {
        auto* buffer = static_cast<scene::SMeshBuffer*>(m_glyphMesh->getMeshBuffer(glyph.texture));
        if (glyph.firstVertex + 4 > buffer->Vertices.size())
            continue;
        // Half the glyph's world width: a glyph of 10 in a total of 50, in a text 40 wide, gives k
        // = 4 and a step across of 8.
        const f32 k = glyph.width / total * width / 2.0f;
        const core::vector3df across = horizontal * (2.0f * k);
        video::S3DVertex* v = &buffer->Vertices[glyph.firstVertex];
        v[0].Pos = start + across + vertical;
        v[1].Pos = start + across - vertical;
        v[2].Pos = start - vertical;
        v[3].Pos = start + vertical;
        for (u32 i = 0; i < 4; ++i)
            v[i].Normal = normal;
        // The kerning is scaled by the same ratio, so the steps add up to the text's world width.
        start += across + horizontal * (glyph.kerning / total * width);
    }
    for (u32 i = 0; i < m_glyphMesh->getMeshBufferCount(); ++i) {
        scene::IMeshBuffer* buffer = m_glyphMesh->getMeshBuffer(i);
        buffer->setDirty(scene::EBT_VERTEX);
        buffer->recalculateBoundingBox();
    }
    m_glyphMesh->recalculateBoundingBox();
    // The mesh box is in world space but m_box has to be in the object's own, hence the inverse.
    // If there is none, as with a scale of zero, the zero matrix shrinks the box to a point.
    core::matrix4 inverse;
    if (!AbsoluteTransformation.getInverse(inverse))
        inverse = core::matrix4() * 0.0f;
    m_box = m_glyphMesh->getBoundingBox();
    inverse.transformBoxEx(m_box);
    SceneManager->registerNodeForRendering(this, scene::ESNRP_TRANSPARENT);
}

void TextObject::orientTrueTypeText()
{
    if (!m_outerNode)
        return;
    scene::ICameraSceneNode* camera = SceneManager ? SceneManager->getActiveCamera() : nullptr;
    if (m_faceCamera && camera) {
        // From the camera to the text, unlike bitmap texts, which take the camera's viewing
        // direction.
        const core::vector3df direction = getAbsolutePosition() - camera->getAbsolutePosition();
        core::matrix4 look;
        // A look-at matrix maps the world into the view; its transpose is the inverse rotation,
        // which is how the text has to stand. It is set as a world rotation, so that this object's
        // and its parents' rotations do not add to it.
        look.buildCameraLookAtMatrixLH(core::vector3df(0, 0, 0), direction, core::vector3df(0, 1, 0));
        m_outerNode->setWorldRotation(look.getTransposed().getRotationDegrees());
    } else {
        m_outerNode->setRotation(core::vector3df(0, 0, 0));
    }
    const f32 s = 0.1f * m_fontScale;
    if (m_scaleToCamera && camera) {
        const f32 d = 0.05f * camera->getAbsolutePosition().getDistanceFrom(getAbsolutePosition());
        // Only width and height grow with the distance. At 40 units with a font scale of 1 this
        // sets 0.2, 0.2 and 0.1, and the box is measured again because it depends on that scale.
        m_outerNode->setScale(core::vector3df(s * d, s * d, s));
        updateBoundingBox();
    } else {
        m_outerNode->setScale(core::vector3df(s, s, s));
    }
}

void TextObject::render()
{
    video::IVideoDriver* driver = SceneManager ? SceneManager->getVideoDriver() : nullptr;
    if (!driver)
        return;
    if (m_bitmapFont && m_glyphMesh) {
        // The vertices are already in world space; the object's own transformation would move them
        // a second time.
        driver->setTransform(video::ETS_WORLD, core::IdentityMatrix);
        for (u32 i = 0; i < m_glyphMesh->getMeshBufferCount(); ++i) {
            scene::IMeshBuffer* buffer = m_glyphMesh->getMeshBuffer(i);
            // A texture that no character of the text uses has an empty buffer.
            if (buffer->getIndexCount() == 0)
                continue;
            applyShaderType(buffer->getMaterial());
            driver->setMaterial(buffer->getMaterial());
            driver->drawMeshBuffer(buffer);
        }
    }
    if (DebugDataVisible & scene::EDS_BBOX) {
        // Unlike the glyph vertices, the box is in the object's own space and needs its
        // transformation.
        driver->setTransform(video::ETS_WORLD, AbsoluteTransformation);
        video::SMaterial debug;
        debug.Lighting = false;
        driver->setMaterial(debug);
        driver->draw3DBox(m_box, video::SColor(0x00D0C398));
    }
}

// With a bitmap font each texture's buffer has its own material. An index past the last one gets
// m_material, as does a text without a glyph mesh, so the reference is valid for any index.
video::SMaterial& TextObject::getMaterial(u32 index)
{
    if (m_glyphMesh && index < m_glyphMesh->getMeshBufferCount())
        return m_glyphMesh->getMeshBuffer(index)->getMaterial();
    return m_material;
}

u32 TextObject::getMaterialCount() const { return m_glyphMesh ? m_glyphMesh->getMeshBufferCount() : 1; }

scene::ISceneNode* TextObject::clone(scene::ISceneNode* newParent, scene::ISceneManager* newManager)
{
    return cloneAs(*this, newParent, newManager, [this](TextObject& copy) {
        // The source's carrier nodes came along with its children; the copy builds its own.
        for (auto it = copy.Children.begin(); it != copy.Children.end();) {
            scene::ISceneNode* child = *it;
            // Stepped on before the removal, which takes the child out of this list and would
            // leave the iterator dangling.
            ++it;
            if (child->isDebugObject() && child != copy.m_outerNode)
                child->remove();
        }
        // Size and alignment are written straight to the fields, before the font and the text, so
        // that the rebuilds those setters start already use them. The colour comes last, to reach
        // the glyphs they made.
        copy.m_fontSize = m_fontSize;
        copy.m_faceCamera = m_faceCamera;
        // A spawned copy of a sign looks like its source: the colour and the camera scaling too.
        copy.m_scaleToCamera = m_scaleToCamera;
        copy.m_alignment = m_alignment;
        copy.setFontPath(m_fontPath.c_str());
        copy.setText(m_text);
        copy.setColor(m_material.DiffuseColor);
    });
}
