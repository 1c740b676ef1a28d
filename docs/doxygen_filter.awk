# Doxygen's input filter for the public headers, which keep plain // comments.
# It keeps every line where it was, so that the warnings name true line numbers.
# - A comment block documents the declaration below it together with the
#   declarations after it that share its name (its setter, overloads), or a
#   run of up to four fields, or of functions that take the same first
#   parameter, without a blank line: these become a
#   member group whose members share the text. In a longer list a comment
#   documents the declarations below it whose names begin like the first one
#   (Margin..., the X, Y and Z forms, events On..., constants crArrow, VK_TAB),
#   not the properties after.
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
# The family of a constant's name: "cr" of crArrow, "VK_" of VK_TAB, "uc_" of uc_e, "ID" of IDOK.
function family(name) {
  if (match(name, /^[a-z]+[A-Z0-9]/)) return substr(name, 1, RLENGTH - 1)
  if (match(name, /^[A-Za-z]+_/)) return substr(name, 1, RLENGTH)
  if (name ~ /^[A-Z][A-Z0-9]+$/) return substr(name, 1, 2)
  return ""
}

# The first parameter of a function, "=" for a field or constant.
function first_param(s,    t) {
  t = code_of(s)
  if (t ~ /^[ \t]*(using|enum|class|struct)[ \t]/) return ""
  if (t !~ /\(/ || (t ~ /=/ && index(t, "=") < index(t, "("))) return "="
  t = substr(t, index(t, "(") + 1)
  sub(/[,)].*$/, "", t)
  return trimmed(t)
}

# The name a declaration declares, without Get or Set and an axis letter or
# number at its end, so that a property's getter and setter, and its X, Y
# and Z forms, share it.
function decl_name(s,    t, k) {
  t = code_of(s)
  # A variable's initializer may call functions: the name stands before "=".
  if (t !~ /operator/ && match(t, /^[^(]*[^=!<>]=[^=]/)) {
    t = substr(t, 1, RLENGTH - 2)
    sub(/[ \t]+$/, "", t)
    if (match(t, /[A-Za-z_][A-Za-z_0-9]*$/)) t = substr(t, RSTART, RLENGTH)
  } else if (match(t, /using[ \t]+[A-Za-z_][A-Za-z_0-9]*/)) {
    t = substr(t, RSTART, RLENGTH); sub(/using[ \t]+/, "", t)
  } else if (match(t, /[A-Za-z_~][A-Za-z_0-9]*[ \t]*\(/)) {
    t = substr(t, RSTART, RLENGTH); sub(/[ \t]*\($/, "", t)
  } else {
    sub(/[ \t]*(=.*|\{.*|;.*)$/, "", t)
    if (match(t, /[A-Za-z_][A-Za-z_0-9]*$/)) t = substr(t, RSTART, RLENGTH)
  }
  sub(/^(Get|Set)/, "", t)
  sub(/([XYZ]|[0-9]+)$/, "", t)
  return t
}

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
    decls = 0; depth = 0; k = j; start = j
    while (k <= n) {
      s = line[k]
      if (depth == 0) {
        if (is_blank(s) || s ~ /^[ \t]*\/\// || s ~ /^[ \t]*#/ || is_access(s) || s ~ /^[ \t]*}/) break
      }
      c = code_of(s)
      depth += count(c, "{") - count(c, "}")
      if (depth < 0) break
      t = trimmed(c)
      # A line of property macros (NAME(args) NAME(args) ...) declares too.
      if (depth == 0 && (t ~ /;$/ || t ~ /}$/ || t ~ /^([A-Z][A-Z_0-9]*\([^()]*\)[ \t]*)+$/)) {
        decls++; dstart[decls] = start; dend[decls] = k; dname[decls] = decl_name(line[start])
        dover[decls] = 0
        dparm[decls] = first_param(line[start])
        for (q = start; q <= k; q++) if (code_of(line[q]) ~ /[^A-Za-z_]override([^A-Za-z_]|$)/) dover[decls] = 1
        start = k + 1
      }
      k++
    }
    if (decls < 2 || depth != 0) continue
    # The declarations the comment speaks of: all of a short run, else those
    # named like the first.
    # An override keeps the text of the member it overrides: a comment above
    # other declarations does not reach it, nor one above an override others.
    last = decls
    for (d = 2; d <= decls; d++) if (dover[d] != dover[1]) { last = d - 1; break }
    # An override's comment speaks of that override alone.
    if (dover[1]) last = 1
    if (last > 1) {
      for (d = 2; d <= last; d++) {
        related = 0
        # A short run of fields, or of functions taking the same first
        # parameter (GetRealInput(int i), SetImagInput(int i, ...)).
        if (last <= 4 && dparm[1] == dparm[d] && (dparm[1] == "=" || dparm[1] ~ /[A-Za-z]/)) related = 1
        for (e = 1; e < d; e++) if (dname[e] == dname[d]) related = 1
        # A setter that spells the property longer: ShadowDx, SetTxtLblShadowDx.
        if (length(dname[1]) >= 3 && length(dname[d]) > length(dname[1]) &&
            substr(dname[d], length(dname[d]) - length(dname[1]) + 1) == dname[1]) related = 1
        if (length(dname[1]) >= 4 && substr(dname[d], 1, 4) == substr(dname[1], 1, 4)) related = 1
        if (dname[1] ~ /^On[A-Z]/ && dname[d] ~ /^On[A-Z]/) related = 1
        if (family(dname[1]) != "" && family(dname[1]) == family(dname[d])) related = 1
        if (!related) break
      }
      last = d - 1
    }
    if (last < 2) continue
    # Close the group at the end of its last line, or where the next line
    # begins when a comment ends that one.
    after = dend[last] + 1
    if (last == decls && line[dend[last]] !~ /\/\//) out[dend[last]] = out[dend[last]] " ///@}"
    else if (after <= n) out[after] = "/**@}*/ " out[after]
    else continue
    sub(/\/\/\//, "///@{", out[first])
  }

  for (i = 1; i <= n; i++) print out[i]
}
