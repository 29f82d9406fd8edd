// Writes the renderer's emoji shortcode table, a C++ array sorted by name, from the gemoji
// package pinned in package-lock.json: node emoji-table.mjs GEMOJI_INDEX_JS OUTPUT
import { writeFileSync } from 'node:fs';
import { pathToFileURL } from 'node:url';

const [index, output] = process.argv.slice(2);
const { gemoji } = await import(pathToFileURL(index).href);

const entries = gemoji.flatMap((entry) => entry.names.map((name) => [name, entry.emoji]));
entries.sort(([a], [b]) => (a < b ? -1 : a > b ? 1 : 0));
for (const [name] of entries) {
    // The renderer only looks names of these characters up; another would never be found.
    if (!/^[a-z0-9_+-]+$/.test(name)) throw new Error(`unexpected emoji name ${name}`);
}

// Every byte of an emoji is written escaped, so no compiler reads the source in another encoding.
const escaped = (text) => [...Buffer.from(text, 'utf8')].map((byte) => '\\x' + byte.toString(16)).join('');
const rows = entries.map(([name, emoji]) => `    {"${name}", "${escaped(emoji)}"},`);
writeFileSync(output, `// Generated from gemoji by InkwardenCore/emoji-table.mjs; do not edit.
constexpr EmojiEntry kEmojiTable[] = {
${rows.join('\n')}
};
`);
