// Text as 3D geometry: one flat textured quad per visible glyph, one world unit per pixel.

#include "gui/font/CGUITTFont.h"

#include "core/util/MaterialMatrices.h"

#include <IMeshManipulator.h>
#include <IMeshSceneNode.h>
#include <ISceneManager.h>
#include <ITexture.h>
#include <IVideoDriver.h>
#include <SMesh.h>
#include <SMeshBuffer.h>

namespace {

// A unit square hanging down from the origin, shared by every text; copies are scaled per glyph.
class GlyphQuad
{
public:
    // Runs at program exit, since the one instance is a global; the mesh is still null if no text
    // ever asked for nodes.
    ~GlyphQuad()
    {
        if (m_mesh)
            m_mesh->drop();
    }
    // Built on first use and kept. The caller borrows the mesh: it must not drop it, nor change
    // it, because later texts are copied from it.
    irr::scene::SMesh* get()
    {
        if (!m_mesh)
            m_mesh = createGlyphQuad();
        return m_mesh;
    }

private:
    // The result carries one reference, which passes to m_mesh.
    static irr::scene::SMesh* createGlyphQuad()
    {
        auto* buffer = new irr::scene::SMeshBuffer();
        const irr::core::vector3df normal(0.0f, 0.0f, -1.0f);
        const irr::video::SColor white(255, 255, 255, 255);
        // The corner order is bottom left, bottom right, top left, top right. textureGlyphNode and
        // updateTextNodes write vertices by the same numbers, so a change of order here must be
        // made there too.
        buffer->Vertices.push_back(irr::video::S3DVertex(0, -1, 0, normal.X, normal.Y, normal.Z, white, 0, 1));
        buffer->Vertices.push_back(irr::video::S3DVertex(1, -1, 0, normal.X, normal.Y, normal.Z, white, 1, 1));
        buffer->Vertices.push_back(irr::video::S3DVertex(0, 0, 0, normal.X, normal.Y, normal.Z, white, 0, 0));
        buffer->Vertices.push_back(irr::video::S3DVertex(1, 0, 0, normal.X, normal.Y, normal.Z, white, 1, 0));
        for (irr::u16 index : {0, 2, 3, 3, 1, 0})
            buffer->Indices.push_back(index);
        buffer->recalculateBoundingBox();
        auto* mesh = new irr::scene::SMesh();
        mesh->addMeshBuffer(buffer);
        // The mesh took its own reference in addMeshBuffer, so this leaves it the only owner.
        buffer->drop();
        mesh->recalculateBoundingBox();
        return mesh;
    }

    irr::scene::SMesh* m_mesh = nullptr;
};

GlyphQuad glyphQuad;

} // namespace

// Each drawn glyph of the text into m_nodeGlyphs: its glyph index and where its quad's top left
// corner goes.
void CGUITTFont::placeTextGlyphs(const wchar_t* text, bool centre)
{
    // One list serves the whole font, so a caller has to use up the result before the next text is
    // placed.
    m_nodeGlyphs.clear();
    const irr::core::dimension2du size = getDimension(text);
    const auto width = static_cast<float>(size.Width);
    float x0 = 0.0f;
    float x = 0.0f;
    float y = 0.0f;
    // The full width cancels out: each line starts at minus half its own width. With a width of
    // 100 and a line of 40, x0 is -50 and x is -50 + 30 = -20.
    if (centre) {
        x0 = -width * 0.5f;
        y = static_cast<float>(size.Height) * 0.5f;
        x = x0 + (width - static_cast<float>(getLineDimension(text).Width)) / 2.0f;
    }
    // FreeType gives metrics in 64ths of a pixel, so 1152 becomes 18. The same figure is the step
    // from line to line.
    const irr::s32 ascender = static_cast<irr::s32>(m_metrics.ascender) / 64;
    irr::u32 previous = 0;
    for (const wchar_t* p = text; p && *p; ++p) {
        const auto c = static_cast<irr::u32>(*p);
        if (c == L'\r' || c == L'\n') {
            // CR LF is one break: p moves on to the LF here and the loop steps past it.
            if (c == L'\r' && p[1] == L'\n')
                ++p;
            // Zero makes getKerningOffset return nothing, so the first glyph of a line is not
            // kerned against the line above.
            previous = 0;
            // World y points up, so the next line is reached by subtracting; layOut, which works
            // in screen pixels, adds.
            y -= static_cast<float>(ascender);
            x = x0;
            if (centre)
                x += (width - static_cast<float>(getLineDimension(p + 1).Width)) / 2.0f;
            continue;
        }
        const irr::u32 index = findGlyph(c);
        if (const TTGlyphRecord* glyph = getGlyph(index); glyph && glyph->loaded) {
            const irr::core::vector2df kerning = getKerningOffset(c, previous);
            x += kerning.X;
            y += kerning.Y;
        }
        // A blank glyph (a space) moves the pen but needs no quad.
        if (const TTGlyphRecord* glyph = getGlyph(index); glyph && glyph->loaded && glyph->sourceRect.getArea() > 0)
            m_nodeGlyphs.push_back(
                {index, irr::core::vector3df(x + static_cast<float>(glyph->offset.X),
                                             y - static_cast<float>(ascender - glyph->offset.Y), 0.0f)});
        // Characters without a loaded glyph advance too, by the fallback width of
        // getCharacterAdvance.
        x += getCharacterAdvance(c);
        previous = c;
    }
    // Has to come before textureGlyphNode, which hands the pages' textures to the nodes.
    uploadAllPages();
}

// The glyph's picture on the node's quad: its page's texture, its texture coordinates and the
// colour.
void CGUITTFont::textureGlyphNode(irr::scene::ISceneNode* node, irr::u32 glyphIndex, const irr::video::SColor& color)
{
    // A glyph without a record or a valid page leaves the node's picture as it was.
    const TTGlyphRecord* glyph = getGlyph(glyphIndex);
    if (!glyph || glyph->pageIndex >= m_pages.size())
        return;
    const TTGlyphPage* page = m_pages[glyph->pageIndex];
    irr::video::ITexture* texture = page->texture;
    float tw = texture ? static_cast<float>(texture->getSize().Width) : 0.0f;
    if (tw <= 0.0f) // the null driver's textures report no size
        tw = static_cast<float>(page->size.Width);
    // Without any width the divisions below would have no meaning.
    if (tw <= 0.0f)
        return;
    // Pages are square, so the width serves both directions.
    const float left = static_cast<float>(glyph->sourceRect.UpperLeftCorner.X) / tw;
    // On a page 256 wide, a glyph at 64 with width 32 spans 0.25 to 0.375.
    const float right = left + static_cast<float>(glyph->sourceRect.getWidth()) / tw;
    const float top = static_cast<float>(glyph->sourceRect.UpperLeftCorner.Y) / tw;
    const float bottom = top + static_cast<float>(glyph->sourceRect.getHeight()) / tw;
    auto* meshNode = static_cast<irr::scene::IMeshSceneNode*>(node);
    // This mesh is the node's own copy from addTextNodes, so writing to it leaves other glyphs
    // alone. The cast to S3DVertex holds because the shared quad is built from that vertex type.
    irr::scene::IMeshBuffer* buffer = meshNode->getMesh()->getMeshBuffer(0);
    auto* vertices = static_cast<irr::video::S3DVertex*>(buffer->getVertices());
    const irr::core::vector2df coords[4] = {{left, bottom}, {right, bottom}, {left, top}, {right, top}};
    for (int v = 0; v < 4; ++v) {
        vertices[v].TCoords = coords[v];
        vertices[v].Color = color;
    }
    // The buffer is hinted as static, so the driver uploads it again only when told of a change.
    // This also covers the positions updateTextNodes wrote just before.
    buffer->setDirty(irr::scene::EBT_VERTEX);
    node->getMaterial(0).setTexture(0, texture);
}

// Returns one node per visible glyph in text order, the order updateTextNodes expects back. The
// scene graph owns the nodes and the pointers are borrowed. Without a driver or scene manager the
// list is empty.
std::vector<irr::scene::ISceneNode*> CGUITTFont::addTextNodes(const wchar_t* text,
                                                              irr::scene::ISceneManager* sceneManager,
                                                              irr::scene::ISceneNode* parent,
                                                              const irr::video::SColor& color, bool centre)
{
    std::vector<irr::scene::ISceneNode*> nodes;
    if (!m_driver || !sceneManager)
        return nodes;
    if (!parent) {
        // The scene graph keeps the holder; it is no level content.
        parent = sceneManager->addEmptySceneNode(sceneManager->getRootSceneNode(), -1);
        parent->setIsDebugObject(true);
    }
    irr::scene::SMesh* quad = glyphQuad.get();

    irr::video::SMaterial material;
    material.MaterialType = irr::video::EMT_TRANSPARENT_ALPHA_CHANNEL;
    material.MaterialTypeParam = 0.01f;
    material.Lighting = false;
    // Writing depth would let the blank part of one quad hide whatever is drawn behind it later.
    material.ZWriteEnable = false;
    material.BackfaceCulling = false;
    material.DiffuseColor = color;
    material.AmbientColor = color;
    // Each glyph node copies the matrices, so that drawing a text made after the level view was
    // prepared allocates nothing.
    giveTextureMatrices(material);

    placeTextGlyphs(text, centre);
    irr::scene::IMeshManipulator* manipulator = sceneManager->getMeshManipulator();
    for (const NodeGlyph& placed : m_nodeGlyphs) {
        const TTGlyphRecord* glyph = getGlyph(placed.glyphIndex);
        // Each node needs its own mesh, since size and texture coordinates differ from glyph to
        // glyph.
        irr::scene::SMesh* copy = manipulator->createMeshCopy(quad);
        manipulator->scale(copy, irr::core::vector3df(static_cast<float>(glyph->sourceRect.getWidth()),
                                                      static_cast<float>(glyph->sourceRect.getHeight()), 1.0f));
        irr::scene::IMeshSceneNode* node = sceneManager->addMeshSceneNode(copy, parent, -1, placed.at);
        // The node holds its own reference by now, so the copy lives as long as the node and may
        // still be used below.
        copy->drop();
        copy->setHardwareMappingHint(irr::scene::EHM_STATIC, irr::scene::EBT_VERTEX_AND_INDEX);
        // Must precede textureGlyphNode: assigning the whole material afterwards would wipe out
        // the texture set there.
        node->getMaterial(0) = material;
        node->setAutomaticCulling(irr::scene::EAC_OFF);
        node->setIsDebugObject(true);
        nodes.push_back(node);
        textureGlyphNode(node, placed.glyphIndex, color);
    }
    return nodes;
}

// Reuses the nodes of an earlier addTextNodes call. False means they do not fit the new text and
// the caller has to build new ones.
bool CGUITTFont::updateTextNodes(const wchar_t* text, const std::vector<irr::scene::ISceneNode*>& nodes,
                                 const irr::video::SColor& color, bool centre)
{
    if (!m_driver)
        return false;
    placeTextGlyphs(text, centre);
    // Only visible glyphs count: "ab" can become "a b", as a space has no quad, but not "abc".
    if (m_nodeGlyphs.size() != nodes.size())
        return false;
    for (std::size_t n = 0; n < nodes.size(); ++n) {
        const NodeGlyph& placed = m_nodeGlyphs[n];
        const TTGlyphRecord* glyph = getGlyph(placed.glyphIndex);
        auto* node = static_cast<irr::scene::IMeshSceneNode*>(nodes[n]);
        irr::scene::IMesh* mesh = node->getMesh();
        irr::scene::IMeshBuffer* buffer = mesh ? mesh->getMeshBuffer(0) : nullptr;
        if (!buffer || buffer->getVertexCount() != 4)
            return false;
        // The quad hangs down from the node's position, as the shared square scaled.
        const auto w = static_cast<float>(glyph->sourceRect.getWidth());
        const auto h = static_cast<float>(glyph->sourceRect.getHeight());
        auto* vertices = static_cast<irr::video::S3DVertex*>(buffer->getVertices());
        // Corners are set outright rather than scaled, because the mesh already has the size of
        // the glyph it showed before.
        const irr::core::vector3df corners[4] = {{0, -h, 0}, {w, -h, 0}, {0, 0, 0}, {w, 0, 0}};
        for (int v = 0; v < 4; ++v)
            vertices[v].Pos = corners[v];
        // The mesh keeps a box of its own, so the new one has to be handed on from the buffer.
        buffer->recalculateBoundingBox();
        mesh->setBoundingBox(buffer->getBoundingBox());
        node->setPosition(placed.at);
        textureGlyphNode(node, placed.glyphIndex, color);
    }
    return true;
}
