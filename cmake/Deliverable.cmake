# Compiles a deliverable's resource table and version block into <target>.
#
# qiravo_resources(<target> NAME <name> KIND PROGRAM|COMPONENT
#                  VERSION <major> <minor> <revision>
#                  [RESOURCES <TYPE> <ID> <FILE> [<TYPE> <ID> <FILE> ...]])
#
# The bytes are embedded with .incbin; the table is reached through the
# hidden function qiravo_module(), so each deliverable sees only its own.
function(qiravo_resources target)
  cmake_parse_arguments(R "" "NAME;KIND" "VERSION;RESOURCES" ${ARGN})
  if(NOT R_NAME OR NOT R_KIND)
    message(FATAL_ERROR "qiravo_resources(${target}): NAME and KIND are required")
  endif()
  list(LENGTH R_VERSION vlen)
  if(NOT vlen EQUAL 3)
    message(FATAL_ERROR "qiravo_resources(${target}): VERSION takes three numbers")
  endif()
  list(GET R_VERSION 0 vmaj)
  list(GET R_VERSION 1 vmin)
  list(GET R_VERSION 2 vrev)
  string(MAKE_C_IDENTIFIER "${target}" sym)

  set(asm "")
  set(table "")
  set(deps "")
  set(n 0)
  list(LENGTH R_RESOURCES rlen)
  math(EXPR rem "${rlen} % 3")
  if(NOT rem EQUAL 0)
    message(FATAL_ERROR "qiravo_resources(${target}): RESOURCES takes triples TYPE ID FILE")
  endif()
  while(rlen GREATER 0)
    list(POP_FRONT R_RESOURCES rtype rid rfile)
    math(EXPR rlen "${rlen} - 3")
    get_filename_component(abs "${rfile}" ABSOLUTE BASE_DIR "${CMAKE_CURRENT_SOURCE_DIR}")
    if(NOT EXISTS "${abs}")
      if(QIRAVO_ALLOW_MISSING_CONTENT)
        message(WARNING "qiravo_resources(${target}): missing resource file ${abs}, left out")
        continue()
      endif()
      message(FATAL_ERROR "qiravo_resources(${target}): missing resource file ${abs}")
    endif()
    list(APPEND deps "${abs}")
    string(APPEND asm "    \".balign 16\\n\"\n    \"qvres_${sym}_${n}: .incbin \\\"${abs}\\\"\\n\"\n    \"qvres_${sym}_${n}_end:\\n\"\n")
    string(APPEND table "extern \"C\" QV_HIDDEN const unsigned char qvres_${sym}_${n}[];\nextern \"C\" QV_HIDDEN const unsigned char qvres_${sym}_${n}_end[];\n")
    string(APPEND entries "    {\"${rtype}\", ${rid}, qvres_${sym}_${n}, qvres_${sym}_${n}_end},\n")
    math(EXPR n "${n} + 1")
  endwhile()
  if(R_KIND STREQUAL "PROGRAM")
    set(isprog "true")
    set(selfreg "false")
    set(ofile "${R_NAME}")
  else()
    set(isprog "false")
    set(selfreg "true")
    set(ofile "${R_NAME}.so")
  endif()
  if(n EQUAL 0)
    set(entries "    {nullptr, 0, nullptr, nullptr},\n")
  endif()
  set(out "${CMAKE_CURRENT_BINARY_DIR}/${target}_module.cpp")
  file(CONFIGURE OUTPUT "${out}" CONTENT "// Generated: resource table and version block of ${R_NAME}.
#include \"qv/module.h\"

asm(\".pushsection .rodata\\n\"
@asm@    \".popsection\\n\");

@table@
namespace {
const qv::ResourceEntry kResources[] = {
@entries@};
const qv::ModuleInfo kModule = {
    \"${R_NAME}\", ${isprog}, kResources, ${n},
    {${vmaj}, ${vmin}, ${vrev}, 0, \"Qiravo\", \"${R_NAME}\", \"${ofile}\", ${selfreg}}};
}  // namespace

extern \"C\" QV_HIDDEN const qv::ModuleInfo* qiravo_module() { return &kModule; }
" @ONLY)
  set_source_files_properties("${out}" PROPERTIES OBJECT_DEPENDS "${deps}" SKIP_AUTOMOC ON)
  target_sources(${target} PRIVATE "${out}")
endfunction()

# A reader or verse component: a shared object exporting only its
# registration entry points, with its own copy of the shared helpers.
function(qiravo_component target)
  add_library(${target} MODULE ${ARGN})
  set_target_properties(${target} PROPERTIES
    PREFIX "" OUTPUT_NAME "${target}"
    CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON
    LIBRARY_OUTPUT_DIRECTORY "${CMAKE_BINARY_DIR}/stage")
  target_link_options(${target} PRIVATE "LINKER:--exclude-libs,ALL" "LINKER:-Bsymbolic" "LINKER:--no-undefined")
  # Test components stay in the build tree.
  string(FIND "${CMAKE_CURRENT_SOURCE_DIR}/" "${CMAKE_SOURCE_DIR}/tests/" under_tests)
  if(NOT under_tests EQUAL 0)
    install(TARGETS ${target} LIBRARY DESTINATION ${QIRAVO_INSTALL_DIR})
  endif()
endfunction()
