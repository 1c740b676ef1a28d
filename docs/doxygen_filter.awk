# Doxygen's input filter for the public headers, which keep plain // comments.
# It keeps every line where it was, so that the warnings name true line numbers.
# - A comment block documents the declaration below it, and the whole run of
#   declarations that follows without a blank line (a getter and its setter,
#   overloads): the run becomes a member group whose members share the text.
# - A trailing comment on a declaration documents that declaration.
# - Section separators (// ---- Name ----) stay plain comments: they head a
#   stretch of the header, not the member below them.
# Braces that open a function body hide its lines from all of this.

function is_separator(s) { return s ~ /^[ \t]*\/\/[ \t]*(---|===)/ }
function is_comment(s) { return s ~ /^[ \t]*\/\/( |$)/ && !is_separator(s) }
function is_blank(s) { return s ~ /^[ \t]*$/ }
function is_access(s) { return s ~ /^[ \t]*(public|protected|private)[ \t]*:/ }

# The code of a line without string and character literals and its trailing comment.
function code_of(s,    t) {
  t = s
  gsub(/\\./, "", t)
  gsub(/"[^"]*"/, "\"\"", t)
  gsub(/'[^']*'/, "''", t)
  sub(/\/\/.*$/, "", t)
  return t
}
function count(s, ch,    n, i) {
  n = 0
  for (i = 1; i <= length(s); i++) if (substr(s, i, 1) == ch) n++
  return n
}
function trimmed(s) { sub(/^[ \t]+/, "", s); sub(/[ \t]+$/, "", s); return s }

{ line[NR] = $0 }

END {
  n = NR
  # Which lines lie inside a function body: a brace opened by anything but a
  # class, struct, union, enum, namespace or extern block.
  top = 0
  for (i = 1; i <= n; i++) {
    in_body[i] = (top > 0 && body[top])
    c = code_of(line[i])
    opens = count(c, "{"); closes = count(c, "}")
    scope_line = (c ~ /(^|[^A-Za-z_])(class|struct|union|enum|namespace)([^A-Za-z_(]|$)/ || c ~ /extern "/) && c !~ /\(/
    if (c ~ /^[ \t]*\{/ && i > 1) {
      p = code_of(line[i - 1])
      if ((p ~ /(^|[^A-Za-z_])(class|struct|union|enum|namespace)([^A-Za-z_(]|$)/) && p !~ /[;{}]/) scope_line = 1
    }
    for (k = 1; k <= opens; k++) { top++; body[top] = (in_body[i] || !scope_line) }
    for (k = 1; k <= closes && top > 0; k++) top--
    out[i] = line[i]
  }

  for (i = 1; i <= n; i++) {
    if (in_body[i]) continue
    if (is_comment(line[i])) {
      sub(/\/\//, "///", out[i])
      continue
    }
    if (is_separator(line[i]) || is_blank(line[i])) continue
    # A trailing comment after a declaration or an enumerator.
    c = line[i]
    if (c !~ /^[ \t]*\/\// && c ~ /[;,{}][ \t]*\/\/ / && c !~ /"/) sub(/[ \t]*\/\/ /, " ///< ", out[i])
  }

  # Member groups: a comment block, then two or more declarations without a gap.
  for (i = 1; i <= n; i++) {
    if (in_body[i] || !is_comment(line[i])) continue
    first = i
    while (i + 1 <= n && is_comment(line[i + 1]) && !in_body[i + 1]) i++
    j = i + 1
    if (j > n) break
    decls = 0; depth = 0; last = 0; k = j
    while (k <= n) {
      s = line[k]
      if (depth == 0) {
        if (is_blank(s) || s ~ /^[ \t]*\/\// || s ~ /^[ \t]*#/ || is_access(s) || s ~ /^[ \t]*}/) break
      }
      c = code_of(s)
      depth += count(c, "{") - count(c, "}")
      if (depth < 0) break
      t = trimmed(c)
      if (depth == 0 && (t ~ /;$/ || t ~ /}$/)) { decls++; last = k }
      k++
    }
    if (decls < 2 || depth != 0) continue
    # Close the group at the end of its last line, or on the blank line after it.
    if (line[last] !~ /\/\//) out[last] = out[last] " ///@}"
    else if (last + 1 <= n && is_blank(line[last + 1])) out[last + 1] = "///@}"
    else continue
    sub(/\/\/\//, "///@{", out[first])
  }

  for (i = 1; i <= n; i++) print out[i]
}
