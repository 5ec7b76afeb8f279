/*
 * Turns an XML file or a block of bytes into a pull reader over UTF-8 text. Opening a path loads
 * the whole file and passes the bytes to the in-memory route, so both ways in share one decoding
 * and parsing step. A failure is logged with the source's name and comes back as a null pointer.
 */
#include "scene/attributes/XmlReader.h"

#include "scene/SceneLog.h"
#include "scene/attributes/TextCodec.h"

#include <cstring>
#include <fstream>

namespace {

// The largest XML file the game reads; levels stay far below it.
constexpr std::uintmax_t kMaxXmlFileBytes = 256u << 20;

class MemoryCallback final : public irr::io::IFileReadCallBack
{
public:
    explicit MemoryCallback(const std::string& data) : m_data(data) {}
    int read(void* buffer, int sizeToRead) override
    {
        if (sizeToRead <= 0)
            return 0;
        // m_pos never passes the end, so the subtraction cannot wrap. Ten bytes read in blocks of
        // eight give 8, then 2, then 0.
        const size_t left = m_data.size() - m_pos;
        const size_t n = std::min(left, static_cast<size_t>(sizeToRead));
        std::memcpy(buffer, m_data.data() + m_pos, n);
        m_pos += n;
        return static_cast<int>(n);
    }
    long getSize() const override { return static_cast<long>(m_data.size()); }

private:
    const std::string& m_data;
    size_t m_pos = 0;
};

} // namespace

std::unique_ptr<XmlReader> XmlReader::open(const std::string& path)
{
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    if (!in) {
        sceneLogFormat("ERROR: Could not open \"%s\".", path.c_str());
        return nullptr;
    }
    // The stream was opened at its end, so its position is the file's size; it has to be rewound
    // before the read.
    const std::streamoff size = in.tellg();
    if (size < 0 || static_cast<std::uintmax_t>(size) > kMaxXmlFileBytes) {
        sceneLogFormat("ERROR: \"%s\" is too large to read as XML.", path.c_str());
        return nullptr;
    }
    std::string bytes(static_cast<size_t>(size), '\0');
    in.seekg(0);
    in.read(bytes.data(), size);
    if (!in) {
        sceneLogFormat("ERROR: Could not read \"%s\".", path.c_str());
        return nullptr;
    }
    return fromBytes(bytes, path);
}

std::unique_ptr<XmlReader> XmlReader::fromBytes(std::string_view bytes, const std::string& name)
{
    std::unique_ptr<XmlReader> reader(new XmlReader);
    reader->m_name = name;
    reader->m_text = text::decodeToUtf8(bytes);
    // The parser reads everything while it is created; the callback only lives that long.
    MemoryCallback callback(reader->m_text);
    reader->m_reader = irr::io::createIrrXMLReader(&callback, false);
    if (!reader->m_reader) {
        sceneLogFormat("ERROR: Could not parse \"%s\" as XML.", name.c_str());
        return nullptr;
    }
    return reader;
}

XmlReader::~XmlReader()
{
    delete m_reader;
}

void XmlReader::skipElement()
{
    if (getNodeType() != irr::io::EXN_ELEMENT || isEmptyElement())
        return;
    // Depth counts the elements still open: an element with one non-empty child goes 1, 2, 1, 0,
    // and the reader stops on its own end tag. Empty elements bring no end tag and must not count.
    int depth = 1;
    while (depth > 0 && read()) {
        if (getNodeType() == irr::io::EXN_ELEMENT && !isEmptyElement())
            ++depth;
        else if (getNodeType() == irr::io::EXN_ELEMENT_END)
            --depth;
    }
}
