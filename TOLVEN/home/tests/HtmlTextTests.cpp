/*
 * Tests the conversion of HTML to display text, and the markup pass that prepares HTML for the
 * parser. The case tables check the text a browser would show: blocks and breaks become newlines,
 * white space collapses outside pre, lists get bullets or numbers, table cells get tabs, entities
 * decode, and hidden elements, comments and non-UTF-8 input show nothing. Huge or deeply nested
 * inputs must give text within kMaxHtmlTextBytes that is still valid UTF-8.
 */
#include "TOLVEN/home/HtmlMarkup.h"
#include "TOLVEN/home/HtmlText.h"

#include "platform/foundation/Utf8.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace tolven {
namespace {

using namespace std::string_literals;

// Joins `times` copies of `part`, reserving the full size first, to build multi-megabyte inputs.
std::string repeated(const std::string& part, std::size_t times)
{
    std::string text;
    text.reserve(part.size() * times);
    for (std::size_t i = 0; i < times; ++i)
        text += part;
    return text;
}

// One start tag with `count` distinct attributes, "a0" upwards in base 36.
std::string manyAttributes(std::size_t count)
{
    std::string tag = "<p";
    for (std::size_t i = 0; i < count; ++i) {
        tag += " a";
        // Digits are written lowest first, so i = 36 gives "a01" and i = 37 gives "a11". The last
        // digit is never a leading zero, so every name is distinct.
        for (std::size_t n = i;; n /= 36) {
            tag += "0123456789abcdefghijklmnopqrstuvwxyz"[n % 36];
            if (n < 36)
                break;
        }
    }
    return tag + ">";
}

TEST(HtmlTextTest, ReadsTheTextABrowserWouldShow)
{
    struct Case {
        std::string html;
        const char* text;
    };
    // Cases that hold a NUL use the "s" literal so the std::string keeps the bytes after it; a
    // plain literal would stop at the NUL.
    const Case cases[] = {
        { "<p>모바일 사원증은 <b>한 대의 기기</b>에서만</p><p>사용할 수 있습니다.</p>",
            "모바일 사원증은 한 대의 기기에서만\n사용할 수 있습니다." },
        { "첫 줄<br>둘째 줄<br><br>넷째 줄", "첫 줄\n둘째 줄\n\n넷째 줄" },
        { "<div><div><p>안쪽</p></div></div><div>바깥</div>", "안쪽\n바깥" },
        { "<p>11:00 &amp; 17:30 &lt;식당&gt; &quot;A&quot; &#39;B&#39; &#xD55C;&#44544; &copy;</p>",
            "11:00 & 17:30 <식당> \"A\" 'B' 한글 ©" },
        { "<p>a&nbsp;&nbsp;b</p>", "a\u00a0\u00a0b" },
        { "  여러   칸의\n\t공백은   <i>하나로</i> ", "여러 칸의 공백은 하나로" },
        { "<ul><li>P1</li><li>P3</li></ul><ol><li>하나</li><li>둘</li></ol>", "\u2022 P1\n\u2022 P3\n1. 하나\n2. 둘" },
        { "<table><tr><td>3월</td><td>50,000원</td></tr><tr><td>4월</td><td>45,000원</td></tr></table>",
            "3월\t50,000원\n4월\t45,000원" },
        { "<pre>  줄을\n   지킨다</pre>", "  줄을\n   지킨다" },
        { "<html><head><title>제목</title><style>p { color: red }</style></head><body><script>alert('x')</script>본문"
          "<noscript></noscript></body></html>",
            "본문" },
        { "<meta charset=\"euc-kr\"><p>선언과 무관하게 UTF-8</p>", "선언과 무관하게 UTF-8" },
        { "<p>닫히지 않은 <b>문단", "닫히지 않은 문단" },
        { "<p></p><div><br></div><img src=\"x.png\">", "" },
        { "", "" },
        // Pasted from a word processor: its markers and comments show nothing.
        { "<p class=MsoListParagraph><![if !supportLists]>1.<![endif]>항목</p>"
          "<!--[if gte mso 9]><xml><o:OfficeDocumentSettings/></xml><![endif]--><p>다음</p>",
            "1.항목\n다음" },
        { "a<![CDATA[x]]>b", "ab" },
        // A browser's comment outside SVG ends at the first ">".
        { "<![CDATA[a>b]]>", "b]]>" },
        { "<?xml version=\"1.0\"?>a</ x>b</>c<!-->d<!--->e<!-- f --!>g", "abcdeg" },
        { "1 < 2 <3 </", "1 < 2 <3 </" },
        { "<p title=\"<![if x]> -->\">가</p><script>if (a<!b) c()</script>나", "가\n나" },
        { "<p>잘린 태그<b title=\"x", "잘린 태그" },
        // A textarea's and an xmp's markup shows as text; inline frames and
        // the fallbacks for embeds and frames show nothing.
        { "<textarea><b>x</b></textarea><xmp><i>y</i></xmp>", "<b>x</b><i>y</i>" },
        { "앞<iframe>a</iframe><noembed>b</noembed><noframes>c</noframes>뒤", "앞뒤" },
        // A NUL is skipped, wherever it is.
        { "앞\0뒤"s, "앞뒤" },
        { "<p>앞</p>\0<p>뒤</p>"s, "앞\n뒤" },
        { "\0<p>본문</p>"s, "본문" },
        // Not UTF-8: nothing is read.
        { "<p>\xff\xfe</p>", "" },
        { "<p>\xc3</p>", "" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.html);
        // Only the plain string of the attributed result is compared, not its attributes.
        EXPECT_EQ(htmlToAttributedString(c.html).string(), c.text);
    }
}

TEST(HtmlTextTest, HugeOrDeeplyNestedBodiesGiveABoundedText)
{
    struct Case {
        const char* name;
        std::string html;
        std::string startsWith;
    };
    // Each input is far past the cap in size or depth, so only the bound, UTF-8 validity and a
    // known prefix are checked.
    const Case cases[] = {
        { "megabytes of paragraphs", repeated("<p>공지 &amp; 안내</p>", 400000), "공지 & 안내\n공지 & 안내\n" },
        { "a megabyte of one word", "<p>" + repeated("가", 3 * 1024 * 1024), "가가가" },
        { "an image inlined in front",
            "<p>앞<img src=\"data:image/png;base64," + repeated("A", 4 * 1024 * 1024) + "\">뒤</p>", "앞" },
        { "deeply nested blocks", repeated("<div>", 200000) + "깊은 곳", "" },
        { "deeply nested inline elements", "위" + repeated("<b>", 200000) + "깊은 곳", "위" },
        { "many elements", repeated("<span>x</span>", 100000), "xxx" },
        { "a tag of many attributes", manyAttributes(150000) + "본문", "본문" },
        { "a textarea of a tag of many attributes", "<textarea>" + manyAttributes(150000) + "</textarea>",
            "<p a0 a1 " },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string text = htmlToAttributedString(c.html).string();
        // Cutting a long text to the cap must not split a multi-byte character; the next check
        // requires the kept bytes to stay valid UTF-8.
        EXPECT_LE(text.size(), kMaxHtmlTextBytes);
        EXPECT_TRUE(platform::isValidUtf8(text));
        EXPECT_EQ(text.substr(0, c.startsWith.size()), c.startsWith);
    }
}

TEST(HtmlMarkupTest, ATagKeepsItsFirstAttributesAndRawTextGoesAsText)
{
    // 150 attributes are more than kMaxHtmlAttributes. Each kept attribute brings one space, so
    // the space count equals the cap, and the text after the tag must survive.
    const std::string tag = markupForHtmlParser(manyAttributes(150) + "x");
    EXPECT_EQ(static_cast<std::size_t>(std::count(tag.begin(), tag.end(), ' ')), kMaxHtmlAttributes) << tag;
    EXPECT_TRUE(tag.ends_with(">x")) << tag;

    // The parser reads script and style as text itself, and markup in the
    // other raw-text elements, which must not reach it as markup.
    EXPECT_EQ(markupForHtmlParser("<script>if (a<b) c()</script>"), "<script>if (a<b) c()</script>");
    // Inside textarea each "<" becomes "&lt;", while ">" and the tag's own letter case stay, so
    // the parser reads the inner markup as text.
    EXPECT_EQ(markupForHtmlParser("<TEXTAREA><b a=1>x</b></TEXTAREA>"), "<TEXTAREA>&lt;b a=1>x&lt;/b></TEXTAREA>");
    // An unclosed title still has its "<" escaped.
    EXPECT_EQ(markupForHtmlParser("<title>a<b"), "<title>a&lt;b");
}

} // namespace
} // namespace tolven
