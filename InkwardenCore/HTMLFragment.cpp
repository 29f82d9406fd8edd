#include "InkwardenCore/HTMLFragment.h"

#include "InkwardenCore/Arena.h"
#include "InkwardenCore/HTMLParseCost.h"
#include "InkwardenCore/HTMLSerializer.h"

#include <gumbo.h>

#include <csetjmp>
#include <cstring>
#include <new>
#include <utility>
#include <vector>

namespace inkwarden {

namespace {

// Tree building whose estimated work passes this many scan steps (about a second) is refused.
// Ordinary markup costs a few dozen steps per tag; the bound is reached by nesting thousands of
// elements deep, which the page's engine would not display as nesting anyway (WebKit caps the
// tree depth it builds at 512).
constexpr std::uint64_t kMaxParseCost = 100'000'000;

// Gumbo needs up to about 80 bytes of memory per input byte for dense ordinary markup (an element
// node and its vectors for a three-character tag). Misnested formatting elements can make it clone
// elements for every later paragraph, which grows memory with the square of the length; the
// allocator stops the parse once it passes this bound.
constexpr std::size_t kArenaBytesPerInputByte = 128;
constexpr std::size_t kArenaBaseBytes = 1024 * 1024;

struct GumboRun {
    Arena* arena;
    std::size_t budget;
    std::jmp_buf abort;
};

// Gumbo has no way to stop a parse and does not check for failed allocations, so the allocator
// ends it with longjmp. That is safe here: the frames skipped are gumbo's own C frames, which hold
// no resources outside the arena, and the arena is released as a whole afterwards.
void* allocateForGumbo(void* userdata, std::size_t size) {
    auto* run = static_cast<GumboRun*>(userdata);
    void* memory = run->arena->tryAllocate(size);
    if (!memory || run->arena->bytesRequested() > run->budget) std::longjmp(run->abort, 1);
    return memory;
}

void releaseForGumbo(void*, void*) {}

// Never calls gumbo_destroy_output: it recurses once per level of nesting and overflows the stack
// on deep trees. The arena owns every byte gumbo allocated.
GumboOutput* runGumbo(GumboRun& run, const GumboOptions& options, std::string_view html) {
    if (setjmp(run.abort) != 0) return nullptr;
    return gumbo_parse_with_options(&options, html.data(), html.size());
}

struct DecodedCharacter {
    char32_t codePoint;  // U+FFFD for a broken sequence
    std::size_t length;
};

// The character at p as gumbo's input stream reads it: a broken sequence counts as one U+FFFD that
// covers its bytes up to the first one that does not fit (at least one byte).
DecodedCharacter decodeInputCharacter(const unsigned char* p, const unsigned char* end) {
    const unsigned char lead = *p;
    if (lead < 0x80) return {lead, 1};
    std::size_t length;
    unsigned char low = 0x80, high = 0xBF;  // allowed range of the first continuation byte
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        if (lead == 0xE0) low = 0xA0;
        if (lead == 0xED) high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        if (lead == 0xF0) low = 0x90;
        if (lead == 0xF4) high = 0x8F;
    } else {
        return {0xFFFD, 1};
    }
    char32_t c = lead & (0x7F >> length);
    for (std::size_t i = 1; i < length; ++i) {
        if (p + i == end) return {0xFFFD, i};
        const unsigned char byte = p[i];
        const bool fits = i == 1 ? byte >= low && byte <= high : (byte & 0xC0) == 0x80;
        if (!fits) return {0xFFFD, i};
        c = (c << 6) | (byte & 0x3F);
    }
    return {c, length};
}

void appendUTF8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

// The tag name of an element gumbo does not know, read from its start tag's source text as the
// tokenizer reads it: up to white space, "/" or ">", ASCII letters in lower case, NUL, broken
// UTF-8 and the code points the input stream replaces as U+FFFD. Empty when the source is not a
// start tag.
std::string unknownTagName(const GumboStringPiece& original) {
    std::string name;
    const auto* p = reinterpret_cast<const unsigned char*>(original.data);
    const auto* end = p + original.length;
    if (original.length < 2 || p[0] != '<' || p[1] == '/') return name;
    for (++p; p < end;) {
        const auto [c, length] = decodeInputCharacter(p, end);
        if (c == '\t' || c == '\n' || c == '\f' || c == '\r' || c == ' ' || c == '/' || c == '>') break;
        if (c == 0 || isReplacedOnInput(c)) {
            appendUTF8(name, 0xFFFD);
        } else if (c >= 'A' && c <= 'Z') {
            name += static_cast<char>(c | 0x20);
        } else {
            appendUTF8(name, c);
        }
        p += length;
    }
    return name;
}

constexpr int kRestructuringFlags = GUMBO_INSERTION_ADOPTION_AGENCY_CLONED | GUMBO_INSERTION_ADOPTION_AGENCY_MOVED;

class TreeBuilder {
public:
    explicit TreeBuilder(Arena& memory) : arena(memory) {}

    // Set by build when gumbo marked a node as moved or cloned by the adoption agency algorithm.
    bool restructured = false;

    // Our tree for the children of gumbo's root element; nullptr when a node cannot be converted.
    HTMLNode* build(const GumboNode& gumboRoot) {
        HTMLNode* root = newNode();
        root->name = "body";
        struct Frame {
            const GumboVector* children;
            unsigned int next;
            HTMLNode* parent;
        };
        std::vector<Frame> frames{{&gumboRoot.v.element.children, 0, root}};
        while (!frames.empty()) {
            Frame& frame = frames.back();
            if (frame.next == frame.children->length) {
                frames.pop_back();
                continue;
            }
            const auto* gumboNode = static_cast<const GumboNode*>(frame.children->data[frame.next++]);
            if (gumboNode->parse_flags & kRestructuringFlags) restructured = true;
            HTMLNode* node = convert(*gumboNode);
            if (!node) return nullptr;
            append(*frame.parent, *node);
            if (node->type == HTMLNodeType::element && gumboNode->v.element.children.length > 0) {
                frames.push_back({&gumboNode->v.element.children, 0, node});
            }
        }
        return root;
    }

private:
    Arena& arena;

    HTMLNode* newNode() { return new (arena.allocate(sizeof(HTMLNode))) HTMLNode{}; }

    static void append(HTMLNode& parent, HTMLNode& child) {
        child.parent = &parent;
        child.previousSibling = parent.lastChild;
        if (parent.lastChild) {
            parent.lastChild->nextSibling = &child;
        } else {
            parent.firstChild = &child;
        }
        parent.lastChild = &child;
    }

    HTMLNode* convert(const GumboNode& gumboNode) {
        HTMLNode* node = newNode();
        switch (gumboNode.type) {
            case GUMBO_NODE_ELEMENT:
            case GUMBO_NODE_TEMPLATE: return convertElement(gumboNode.v.element, *node) ? node : nullptr;
            case GUMBO_NODE_TEXT:
            case GUMBO_NODE_WHITESPACE:
            case GUMBO_NODE_CDATA:
                node->type = HTMLNodeType::text;
                node->data = gumboNode.v.text.text;
                return node;
            case GUMBO_NODE_COMMENT:
                node->type = HTMLNodeType::comment;
                node->data = gumboNode.v.text.text;
                return node;
            case GUMBO_NODE_DOCUMENT: break;
        }
        return nullptr;
    }

    bool convertElement(const GumboElement& element, HTMLNode& node) {
        node.type = HTMLNodeType::element;
        switch (element.tag_namespace) {
            case GUMBO_NAMESPACE_HTML: node.ns = HTMLNamespace::html; break;
            case GUMBO_NAMESPACE_SVG: node.ns = HTMLNamespace::svg; break;
            case GUMBO_NAMESPACE_MATHML: node.ns = HTMLNamespace::mathml; break;
        }
        if (element.tag != GUMBO_TAG_UNKNOWN) {
            node.name = gumbo_normalized_tagname(element.tag);
        } else {
            const std::string name = unknownTagName(element.original_tag);
            if (name.empty()) return false;
            node.name = arena.copy(name);
        }
        if (node.ns == HTMLNamespace::svg) {
            // SVG keeps the camel case of names such as foreignObject.
            const GumboStringPiece piece{node.name.data(), node.name.size()};
            if (const char* adjusted = gumbo_normalize_svg_tagname(&piece)) node.name = adjusted;
        }
        const GumboVector& attributes = element.attributes;
        if (attributes.length == 0) return true;
        auto* converted = static_cast<HTMLAttribute*>(arena.allocate(sizeof(HTMLAttribute) * attributes.length));
        std::size_t count = 0;
        for (unsigned int i = 0; i < attributes.length; ++i) {
            const auto* attribute = static_cast<const GumboAttribute*>(attributes.data[i]);
            // Gumbo can report an attribute without a name (a NUL after white space that follows
            // a name); markup cannot express one, so it is left out.
            if (attribute->name[0] == '\0') continue;
            new (&converted[count++]) HTMLAttribute{qualifiedName(*attribute), attribute->value};
        }
        node.attributes = {converted, count};
        return true;
    }

    std::string_view qualifiedName(const GumboAttribute& attribute) {
        const std::string_view name = attribute.name;
        switch (attribute.attr_namespace) {
            case GUMBO_ATTR_NAMESPACE_NONE: return name;
            case GUMBO_ATTR_NAMESPACE_XLINK: return arena.copy("xlink:" + std::string(name));
            case GUMBO_ATTR_NAMESPACE_XML: return arena.copy("xml:" + std::string(name));
            case GUMBO_ATTR_NAMESPACE_XMLNS: return name == "xmlns" ? name : arena.copy("xmlns:" + std::string(name));
        }
        return name;
    }
};

}  // namespace

HTMLNode* HTMLNode::next(const HTMLNode& root) const {
    if (firstChild) return firstChild;
    return nextSkippingChildren(root);
}

HTMLNode* HTMLNode::nextSkippingChildren(const HTMLNode& root) const {
    for (const HTMLNode* node = this; node && node != &root; node = node->parent) {
        if (node->nextSibling) return node->nextSibling;
    }
    return nullptr;
}

void HTMLNode::remove() {
    if (!parent) return;
    (previousSibling ? previousSibling->nextSibling : parent->firstChild) = nextSibling;
    (nextSibling ? nextSibling->previousSibling : parent->lastChild) = previousSibling;
    parent = nullptr;
    previousSibling = nullptr;
    nextSibling = nullptr;
}

std::optional<HTMLFragment> HTMLFragment::parse(std::string_view html) {
    if (HTMLParseCost::estimate(html, kMaxParseCost) > kMaxParseCost) return std::nullopt;
    auto arena = std::make_unique<Arena>();
    GumboRun run{arena.get(), kArenaBaseBytes + html.size() * kArenaBytesPerInputByte, {}};
    GumboOptions options = kGumboDefaultOptions;
    options.allocator = allocateForGumbo;
    options.deallocator = releaseForGumbo;
    options.userdata = &run;
    options.fragment_context = GUMBO_TAG_BODY;
    options.fragment_namespace = GUMBO_NAMESPACE_HTML;
    // Parse errors are not used; without a limit gumbo would record one per stray character.
    options.max_errors = 0;
    const GumboOutput* output = runGumbo(run, options, html);
    if (!output || !output->root || output->root->type != GUMBO_NODE_ELEMENT) return std::nullopt;
    TreeBuilder builder(*arena);
    HTMLNode* root = builder.build(*output->root);
    if (!root) return std::nullopt;
    return HTMLFragment(std::move(arena), root, builder.restructured);
}

HTMLFragment::HTMLFragment(std::unique_ptr<Arena> memory, HTMLNode* body, bool restructured)
    : arena(std::move(memory)), root(body), wasRestructured(restructured) {}

HTMLFragment::HTMLFragment(HTMLFragment&&) noexcept = default;
HTMLFragment& HTMLFragment::operator=(HTMLFragment&&) noexcept = default;
HTMLFragment::~HTMLFragment() = default;

std::string HTMLFragment::innerHTML() const { return HTMLSerializer::serializeChildren(*root); }

}  // namespace inkwarden
