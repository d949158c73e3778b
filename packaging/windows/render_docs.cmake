# The documentation of the Windows zip, in forms a Windows user opens with a double click:
#   cmake -DSOURCE=<source tree> -DOUT=<folder> -DVERSION=<version> -DCMARK=<cmark-gfm> -DGROFF=<groff>
#         -P render_docs.cmake
# OUT/README.txt          packaging/windows/README.txt, with the version
# OUT/LICENSE.txt         LICENSE
# OUT/docs/index.html     README.md
# OUT/docs/<name>.html    docs/<name>.md, links between them kept
# OUT/docs/<page>.txt     the manual pages, formatted as man shows them
# OUT/screens/README.txt  packaging/windows/screens-README.txt
# Text files get CR LF line ends (Notepad of every Windows version shows them); the ones
# with characters beyond ASCII start with the UTF-8 byte order mark, so that no editor
# takes them for the ANSI code page.
cmake_minimum_required(VERSION 3.25)
foreach(var SOURCE OUT VERSION CMARK GROFF)
  if(NOT ${var})
    message(FATAL_ERROR "render_docs.cmake needs -D${var}=...")
  endif()
endforeach()

# Writes `text` (LF line ends) as a Windows text file.
function(write_windows_text path text)
  string(REPLACE "\r\n" "\n" text "${text}")
  string(REPLACE "\n" "\r\n" text "${text}")
  string(REGEX MATCH "[^\t\r\n -~]" beyond_ascii "${text}")
  if(beyond_ascii)
    string(ASCII 239 187 191 bom)  # EF BB BF
    set(text "${bom}${text}")
  endif()
  file(WRITE ${path} "${text}")
endfunction()

function(copy_windows_text from to)
  file(READ ${from} text)
  write_windows_text(${to} "${text}")
endfunction()

# One Markdown file as a page of its own.
function(render_markdown from to)
  execute_process(COMMAND ${CMARK} --extension table --extension autolink --to html ${from}
    OUTPUT_VARIABLE body RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "cmark-gfm failed on ${from}")
  endif()
  # Links to the other pages: docs/name.md and name.md become name.html beside it.
  string(REGEX REPLACE "href=\"(docs/)?([A-Za-z0-9_-]+)\\.md\"" "href=\"\\2.html\"" body "${body}")
  string(REPLACE "href=\"docs/" "href=\"" body "${body}")
  string(REPLACE "href=\"LICENSE\"" "href=\"../LICENSE.txt\"" body "${body}")
  string(REGEX MATCH "<h1>([^<]*)</h1>" heading "${body}")
  set(title "${CMAKE_MATCH_1}")
  file(WRITE ${to} "<!DOCTYPE html>
<html lang=\"en\">
<head>
<meta charset=\"utf-8\">
<title>${title}</title>
<style>
body { max-width: 52em; margin: 2em auto; padding: 0 1em; font-family: sans-serif; line-height: 1.4; }
pre, code { font-family: Consolas, \"Cascadia Mono\", monospace; }
pre { background: #f4f4f4; padding: 0.5em; overflow-x: auto; }
table { border-collapse: collapse; }
th, td { border: 1px solid #bbb; padding: 0.2em 0.5em; vertical-align: top; }
</style>
</head>
<body>
<p><a href=\"index.html\">Brimvale tools</a> &middot; <a href=\"windows.html\">On Windows</a></p>
${body}</body>
</html>
")
endfunction()

file(REMOVE_RECURSE ${OUT})
file(MAKE_DIRECTORY ${OUT}/docs ${OUT}/screens)

file(READ ${SOURCE}/packaging/windows/README.txt readme)
string(REPLACE "@VERSION@" "${VERSION}" readme "${readme}")
write_windows_text(${OUT}/README.txt "${readme}")
copy_windows_text(${SOURCE}/LICENSE ${OUT}/LICENSE.txt)
copy_windows_text(${SOURCE}/packaging/windows/screens-README.txt ${OUT}/screens/README.txt)

render_markdown(${SOURCE}/README.md ${OUT}/docs/index.html)
file(GLOB pages ${SOURCE}/docs/*.md)
foreach(page IN LISTS pages)
  get_filename_component(name ${page} NAME_WE)
  render_markdown(${page} ${OUT}/docs/${name}.html)
endforeach()
copy_windows_text(${SOURCE}/docs/screens-preview.txt ${OUT}/docs/screens-preview.txt)

# The manual pages as man shows them, without bold or underlining, not hyphenated.
foreach(page trophix bh_setup slbtool)
  execute_process(COMMAND ${GROFF} -man -Tutf8 -P-cbou -rHY=0 ${SOURCE}/man/${page}.1
    OUTPUT_VARIABLE text RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "groff failed on man/${page}.1")
  endif()
  write_windows_text(${OUT}/docs/${page}.txt "${text}")
endforeach()
