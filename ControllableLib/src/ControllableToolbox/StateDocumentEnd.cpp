#include "ControllableToolbox/StateDocumentEnd.h"

#include <cstring>

namespace kxoControllableToolbox
{
namespace
{
/** A cursor over the UTF-8 bytes of a document; markup is ASCII, so bytes suffice. */
class Scanner
{
public:
    explicit Scanner(const char* pcText) : m_pcText(pcText), m_iSize((int)std::strlen(pcText)) {}

    bool atEnd() const { return m_iPos >= m_iSize; }
    char current() const { return m_pcText[m_iPos]; }
    bool startsWith(const char* pcToken) const
    {
        return std::strncmp(m_pcText + m_iPos, pcToken, std::strlen(pcToken)) == 0;
    }
    /** Moves past the next @p pcToken; false (at the end) when there is none. */
    bool skipPast(const char* pcToken)
    {
        const char* pcFound = std::strstr(m_pcText + m_iPos, pcToken);
        if (pcFound == nullptr)
        {
            m_iPos = m_iSize;
            return false;
        }
        m_iPos = (int)(pcFound - m_pcText) + (int)std::strlen(pcToken);
        return true;
    }
    /** Moves past white space, comments and the XML declaration. */
    void skipMisc()
    {
        for (;;)
        {
            while (!atEnd() && juce::CharacterFunctions::isWhitespace(current()))
                ++m_iPos;
            if (startsWith("<!--"))
                skipPast("-->");
            else if (startsWith("<?"))
                skipPast("?>");
            else
                return;
        }
    }
    /** Moves past a start or empty-element tag (quoted attribute values may hold
        '>'); true when it was an empty element. */
    bool skipStartTag()
    {
        char quote = 0;
        for (++m_iPos; !atEnd(); ++m_iPos)
        {
            const char c = current();
            if (quote != 0)
                quote = c == quote ? 0 : quote;
            else if (c == '"' || c == '\'')
                quote = c;
            else if (c == '>')
                break;
        }
        const bool empty = m_iPos > 0 && m_pcText[m_iPos - 1] == '/';
        ++m_iPos;
        return empty;
    }
    void advance() { ++m_iPos; }

private:
    const char* m_pcText;
    int m_iSize;
    int m_iPos = 0;
};
} // namespace

bool hasContentAfterRootElement(const juce::String& xmlText)
{
    Scanner scanner(xmlText.toRawUTF8());
    scanner.skipMisc();
    int depth = 0;
    while (!scanner.atEnd())
    {
        if (scanner.current() != '<')
            scanner.advance(); // character data inside the root
        else if (scanner.startsWith("<!--"))
            scanner.skipPast("-->");
        else if (scanner.startsWith("<![CDATA["))
            scanner.skipPast("]]>");
        else if (scanner.startsWith("</"))
        {
            scanner.skipPast(">");
            if (--depth <= 0)
                break;
        }
        else if (scanner.skipStartTag())
        {
            if (depth == 0)
                break; // an empty root element
        }
        else
            ++depth;
    }
    scanner.skipMisc();
    return !scanner.atEnd();
}
} // namespace kxoControllableToolbox
