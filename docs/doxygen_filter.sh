#!/bin/sh
# Doxygen's input filter: the headers' plain // comment lines become ///, so
# that the comment before a declaration documents it.
exec sed -E 's#^([[:space:]]*)//( |$)#\1///\2#' "$1"
