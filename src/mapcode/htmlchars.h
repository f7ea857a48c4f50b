#pragma once
// The classes of characters that HTML's tokenizer tells apart, as the
// scanner, the charset decision and the reference decoder read them.

namespace htmlModule {

// Space, TAB, LF, CR and FF: what separates attributes and is trimmed from
// a charset's name.
constexpr bool isHtmlBlank(char16_t c)
{
    return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r' || c == u'\f';
}

constexpr bool isAsciiLetter(char16_t c)
{
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
}

constexpr bool isAsciiAlphanumeric(char16_t c)
{
    return isAsciiLetter(c) || (c >= u'0' && c <= u'9');
}

} // namespace htmlModule
