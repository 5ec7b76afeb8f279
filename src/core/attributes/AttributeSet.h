#pragma once

#include <IAttributes.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace irr::video {
class ITexture;
class IVideoDriver;
} // namespace irr::video

// Texts that this system stores under their own kind names beside the engine's "string":
// tag expressions, content paths and object-reference texts. They read back as strings.
enum class TextKind : unsigned char
{
    Plain,
    Expression,
    Path,
    Ids
};

// The game's attribute set: every attribute kind of the engine's interface plus the three
// text kinds above. Values keep the engine's conversions between kinds (a vector read as a
// string gives "x, y, z", a colour as text gives "aarrggbb"), so files and code written
// against the engine's own attribute sets behave the same. Texts are held as UTF-8.
class AttributeSet final : public irr::io::IAttributes
{
public:
    using c8 = irr::c8;
    using s32 = irr::s32;
    using u32 = irr::u32;
    using f32 = irr::f32;

    explicit AttributeSet(irr::video::IVideoDriver* driver = nullptr);
    ~AttributeSet() override;
    AttributeSet(const AttributeSet&) = delete;
    AttributeSet& operator=(const AttributeSet&) = delete;

    // The system's text kinds.
    void addText(const c8* attributeName, const c8* text, TextKind kind);
    void addExpression(const c8* attributeName, const c8* text) { addText(attributeName, text, TextKind::Expression); }
    void addPath(const c8* attributeName, const c8* text) { addText(attributeName, text, TextKind::Path); }
    void addIds(const c8* attributeName, const c8* text) { addText(attributeName, text, TextKind::Ids); }
    TextKind getTextKind(s32 index) const;
    // The stored UTF-8 text of a string-like attribute (strings, the three text kinds, enum
    // values, binary hex, texture names) without a copy; null for other kinds or a bad index.
    const char* getStoredText(s32 index) const;
    // The kind's element name as written to XML ("int", "vector3d", "expression" ...).
    const char* getKindName(s32 index) const;
    // The attribute's value as written to XML (UTF-8).
    std::string getValueText(s32 index) const;
    // Sets the attribute's value from its XML text, as the kind parses it.
    void setValueText(s32 index, const char* utf8);
    // An element's XML attributes by position, from a reader that can list them.
    struct XmlAttributeList
    {
        int count = 0;
        std::function<const char*(int)> name, value; // UTF-8
    };
    // Adds the attribute of one element of the attribute XML: kind is the element name,
    // attribute answers the element's XML attributes ("name", "value", "count" ...) as UTF-8
    // or null. False for an element name that is no attribute kind. With the list, the values
    // of a "stringwarray" are gathered in one pass over it: readers look a name up by scanning,
    // and a look-up per value would cost the square of the element's size.
    bool addFromXmlElement(const char* kind, const char* name, const std::function<const char*(const char*)>& attribute,
                           const XmlAttributeList* all = nullptr);

    // Every typed read and write of the engine interface.
    u32 getAttributeCount() const override;
    const c8* getAttributeName(s32 index) override;
    irr::io::E_ATTRIBUTE_TYPE getAttributeType(const c8* attributeName) override;
    irr::io::E_ATTRIBUTE_TYPE getAttributeType(s32 index) override;
    const wchar_t* getAttributeTypeString(const c8* attributeName) override;
    const wchar_t* getAttributeTypeString(s32 index) override;
    bool existsAttribute(const c8* attributeName) override;
    s32 findAttribute(const c8* attributeName) const override;
    // Removes the first attribute of that name; the ones after it move up by one. False when
    // there is none.
    bool removeAttribute(const c8* attributeName);
    void clear() override;
    bool read(irr::io::IXMLReader* reader, bool readCurrentElementOnly = false,
              const wchar_t* elementName = 0) override;
    bool write(irr::io::IXMLWriter* writer, bool writeXMLHeader = false, const wchar_t* elementName = 0) override;

    void addInt(const c8* attributeName, s32 value) override;
    void setAttribute(const c8* attributeName, s32 value) override;
    s32 getAttributeAsInt(const c8* attributeName) const override;
    s32 getAttributeAsInt(s32 index) const override;
    void setAttribute(s32 index, s32 value) override;

    void addFloat(const c8* attributeName, f32 value) override;
    void setAttribute(const c8* attributeName, f32 value) override;
    f32 getAttributeAsFloat(const c8* attributeName) override;
    f32 getAttributeAsFloat(s32 index) override;
    void setAttribute(s32 index, f32 value) override;

    void addString(const c8* attributeName, const c8* value) override;
    void setAttribute(const c8* attributeName, const c8* value) override;
    irr::core::stringc getAttributeAsString(const c8* attributeName) override;
    void getAttributeAsString(const c8* attributeName, c8* target) override;
    irr::core::stringc getAttributeAsString(s32 index) override;
    void setAttribute(s32 index, const c8* value) override;
    void addString(const c8* attributeName, const wchar_t* value) override;
    void setAttribute(const c8* attributeName, const wchar_t* value) override;
    irr::core::stringw getAttributeAsStringW(const c8* attributeName) override;
    void getAttributeAsStringW(const c8* attributeName, wchar_t* target) override;
    irr::core::stringw getAttributeAsStringW(s32 index) override;
    void setAttribute(s32 index, const wchar_t* value) override;

    void addBinary(const c8* attributeName, void* data, s32 dataSizeInBytes) override;
    void setAttribute(const c8* attributeName, void* data, s32 dataSizeInBytes) override;
    void getAttributeAsBinaryData(const c8* attributeName, void* outData, s32 maxSizeInBytes) override;
    void getAttributeAsBinaryData(s32 index, void* outData, s32 maxSizeInBytes) override;
    void setAttribute(s32 index, void* data, s32 dataSizeInBytes) override;

    void addArray(const c8* attributeName, const irr::core::array<irr::core::stringw>& value) override;
    void setAttribute(const c8* attributeName, const irr::core::array<irr::core::stringw>& value) override;
    irr::core::array<irr::core::stringw> getAttributeAsArray(const c8* attributeName) override;
    irr::core::array<irr::core::stringw> getAttributeAsArray(s32 index) override;
    void setAttribute(s32 index, const irr::core::array<irr::core::stringw>& value) override;

    void addBool(const c8* attributeName, bool value) override;
    void setAttribute(const c8* attributeName, bool value) override;
    bool getAttributeAsBool(const c8* attributeName) override;
    bool getAttributeAsBool(s32 index) override;
    void setAttribute(s32 index, bool value) override;

    void addEnum(const c8* attributeName, const c8* enumValue, const c8* const* enumerationLiterals) override;
    void addEnum(const c8* attributeName, s32 enumValue, const c8* const* enumerationLiterals) override;
    void setAttribute(const c8* attributeName, const c8* enumValue, const c8* const* enumerationLiterals) override;
    const c8* getAttributeAsEnumeration(const c8* attributeName) override;
    s32 getAttributeAsEnumeration(const c8* attributeName, const c8* const* enumerationLiteralsToUse) override;
    s32 getAttributeAsEnumeration(s32 index, const c8* const* enumerationLiteralsToUse) override;
    const c8* getAttributeAsEnumeration(s32 index) override;
    void getAttributeEnumerationLiteralsOfEnumeration(const c8* attributeName,
                                                      irr::core::array<irr::core::stringc>& outLiterals) override;
    void getAttributeEnumerationLiteralsOfEnumeration(s32 index,
                                                      irr::core::array<irr::core::stringc>& outLiterals) override;
    void setAttribute(s32 index, const c8* enumValue, const c8* const* enumerationLiterals) override;

    void addColor(const c8* attributeName, irr::video::SColor value) override;
    void setAttribute(const c8* attributeName, irr::video::SColor color) override;
    irr::video::SColor getAttributeAsColor(const c8* attributeName) override;
    irr::video::SColor getAttributeAsColor(s32 index) override;
    void setAttribute(s32 index, irr::video::SColor color) override;

    void addColorf(const c8* attributeName, irr::video::SColorf value) override;
    void setAttribute(const c8* attributeName, irr::video::SColorf color) override;
    irr::video::SColorf getAttributeAsColorf(const c8* attributeName) override;
    irr::video::SColorf getAttributeAsColorf(s32 index) override;
    void setAttribute(s32 index, irr::video::SColorf color) override;

    void addVector3d(const c8* attributeName, irr::core::vector3df value) override;
    void setAttribute(const c8* attributeName, irr::core::vector3df v) override;
    irr::core::vector3df getAttributeAsVector3d(const c8* attributeName) override;
    irr::core::vector3df getAttributeAsVector3d(s32 index) override;
    void setAttribute(s32 index, irr::core::vector3df v) override;

    void addVector2d(const c8* attributeName, irr::core::vector2df value) override;
    void setAttribute(const c8* attributeName, irr::core::vector2df v) override;
    irr::core::vector2df getAttributeAsVector2d(const c8* attributeName) override;
    irr::core::vector2df getAttributeAsVector2d(s32 index) override;
    void setAttribute(s32 index, irr::core::vector2df v) override;

    void addPosition2d(const c8* attributeName, irr::core::position2di value) override;
    void setAttribute(const c8* attributeName, irr::core::position2di v) override;
    irr::core::position2di getAttributeAsPosition2d(const c8* attributeName) override;
    irr::core::position2di getAttributeAsPosition2d(s32 index) override;
    void setAttribute(s32 index, irr::core::position2di v) override;

    void addRect(const c8* attributeName, irr::core::rect<s32> value) override;
    void setAttribute(const c8* attributeName, irr::core::rect<s32> v) override;
    irr::core::rect<s32> getAttributeAsRect(const c8* attributeName) override;
    irr::core::rect<s32> getAttributeAsRect(s32 index) override;
    void setAttribute(s32 index, irr::core::rect<s32> v) override;

    void addDimension2d(const c8* attributeName, irr::core::dimension2d<u32> value) override;
    void setAttribute(const c8* attributeName, irr::core::dimension2d<u32> v) override;
    irr::core::dimension2d<u32> getAttributeAsDimension2d(const c8* attributeName) override;
    irr::core::dimension2d<u32> getAttributeAsDimension2d(s32 index) override;
    void setAttribute(s32 index, irr::core::dimension2d<u32> v) override;

    void addMatrix(const c8* attributeName, const irr::core::matrix4& v) override;
    void setAttribute(const c8* attributeName, const irr::core::matrix4& v) override;
    irr::core::matrix4 getAttributeAsMatrix(const c8* attributeName) override;
    irr::core::matrix4 getAttributeAsMatrix(s32 index) override;
    void setAttribute(s32 index, const irr::core::matrix4& v) override;

    void addQuaternion(const c8* attributeName, irr::core::quaternion v) override;
    void setAttribute(const c8* attributeName, irr::core::quaternion v) override;
    irr::core::quaternion getAttributeAsQuaternion(const c8* attributeName) override;
    irr::core::quaternion getAttributeAsQuaternion(s32 index) override;
    void setAttribute(s32 index, irr::core::quaternion v) override;

    void addBox3d(const c8* attributeName, irr::core::aabbox3df v) override;
    void setAttribute(const c8* attributeName, irr::core::aabbox3df v) override;
    irr::core::aabbox3df getAttributeAsBox3d(const c8* attributeName) override;
    irr::core::aabbox3df getAttributeAsBox3d(s32 index) override;
    void setAttribute(s32 index, irr::core::aabbox3df v) override;

    void addPlane3d(const c8* attributeName, irr::core::plane3df v) override;
    void setAttribute(const c8* attributeName, irr::core::plane3df v) override;
    irr::core::plane3df getAttributeAsPlane3d(const c8* attributeName) override;
    irr::core::plane3df getAttributeAsPlane3d(s32 index) override;
    void setAttribute(s32 index, irr::core::plane3df v) override;

    void addTriangle3d(const c8* attributeName, irr::core::triangle3df v) override;
    void setAttribute(const c8* attributeName, irr::core::triangle3df v) override;
    irr::core::triangle3df getAttributeAsTriangle3d(const c8* attributeName) override;
    irr::core::triangle3df getAttributeAsTriangle3d(s32 index) override;
    void setAttribute(s32 index, irr::core::triangle3df v) override;

    void addLine2d(const c8* attributeName, irr::core::line2df v) override;
    void setAttribute(const c8* attributeName, irr::core::line2df v) override;
    irr::core::line2df getAttributeAsLine2d(const c8* attributeName) override;
    irr::core::line2df getAttributeAsLine2d(s32 index) override;
    void setAttribute(s32 index, irr::core::line2df v) override;

    void addLine3d(const c8* attributeName, irr::core::line3df v) override;
    void setAttribute(const c8* attributeName, irr::core::line3df v) override;
    irr::core::line3df getAttributeAsLine3d(const c8* attributeName) override;
    irr::core::line3df getAttributeAsLine3d(s32 index) override;
    void setAttribute(s32 index, irr::core::line3df v) override;

    void addTexture(const c8* attributeName, irr::video::ITexture* texture,
                    const irr::io::path& filename = "") override;
    void setAttribute(const c8* attributeName, irr::video::ITexture* texture,
                      const irr::io::path& filename = "") override;
    irr::video::ITexture* getAttributeAsTexture(const c8* attributeName) override;
    irr::video::ITexture* getAttributeAsTexture(s32 index) override;
    void setAttribute(s32 index, irr::video::ITexture* texture, const irr::io::path& filename = "") override;

    void addUserPointer(const c8* attributeName, void* userPointer) override;
    void setAttribute(const c8* attributeName, void* userPointer) override;
    void* getAttributeAsUserPointer(const c8* attributeName) override;
    void* getAttributeAsUserPointer(s32 index) override;
    void setAttribute(s32 index, void* userPointer) override;

    // Number lists, which the engine interface reaches only through XML.
    void addFloatList(const c8* attributeName, const std::vector<f32>& values);
    void addIntList(const c8* attributeName, const std::vector<s32>& values);
    std::vector<double> getAttributeAsNumbers(s32 index) const;

    struct Entry;

private:
    Entry* find(const c8* name) const;
    Entry* at(s32 index) const;
    Entry& append(const c8* name, irr::io::E_ATTRIBUTE_TYPE type);

    irr::video::IVideoDriver* m_driver; // grabbed in the constructor, dropped in the destructor
    std::vector<std::unique_ptr<Entry>> m_entries;
};

// The one way the game makes an empty attribute set; the caller drops it.
AttributeSet* createAttributeSet(irr::video::IVideoDriver* driver = nullptr);
