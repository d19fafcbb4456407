# What a shared object that holds the library offers the program that loads it: its dynamic
# symbols name nothing in namespace pb but what the headers of include/picturebook/ declare
# there, so that the library's insides (pb::Registry, pb::applyValue, pb::LayoutData, ...) stay
# inside; and of the classes those headers define, every member the library defines out of line
# that the object holds is among them, so that no class of the interface is left hidden (its
# PICTUREBOOK_API left off). Included by run.cmake:
#   pb_check_symbols(SHARED_OBJECT INCLUDE_DIR NM ARCHIVE [NAME...])
# with NM the nm of the build, ARCHIVE the library built static with the same compiler and
# flags (what it defines is what a shared object of it holds), and each NAME a symbol
# (demangled) the object is to export.

# The names the headers in `dir` declare in namespace pb (each header's declarations stand at
# the start of a line, as the house style writes them): the types they define (a type declared
# only, `class NodeBlock;`, or named only as a friend, is none of them), the aliases, functions
# and variables; the types alone in `out`_TYPES.
function(pb_declared_names dir out)
  file(GLOB headers ${dir}/*.h)
  set(names "")
  set(type_names "")
  foreach(h ${headers})
    file(READ ${h} text)
    string(REGEX REPLACE "//[^\n]*" "" text "${text}")
    # Brackets (an array's) would hold CMake's list of matches together.
    string(REPLACE "[" "(" text "${text}")
    # A type defined: `class|struct|enum [class] [PICTUREBOOK_API] NAME [final] [: bases] {`.
    string(REGEX MATCHALL
           "\n(class|struct|union|enum class|enum) (PICTUREBOOK_API )?[A-Za-z_][A-Za-z0-9_]*( final)?( :[^;{]*)? {"
           types "${text}")
    foreach(t ${types})
      string(REGEX REPLACE "^\n[a-z ]+ (PICTUREBOOK_API )?([A-Za-z_][A-Za-z0-9_]*).*" "\\2" t "${t}")
      list(APPEND names ${t})
      list(APPEND type_names ${t})
    endforeach()
    # A function, variable or alias: the name before the first `(`, `[`, `{` or `=` of a line
    # that declares something (not a type, a preprocessor line or the namespace).
    string(REGEX MATCHALL "\n[A-Za-z][^\n;({=]*[({=]" decls "${text}")
    foreach(d ${decls})
      if(d MATCHES "^\n(class|struct|union|enum|namespace|template) ")
        continue()
      endif()
      string(REGEX REPLACE " *[({=]$" "" d "${d}")
      string(REGEX MATCH "[A-Za-z_][A-Za-z0-9_]*$" d "${d}")
      list(APPEND names ${d})
    endforeach()
  endforeach()
  list(REMOVE_DUPLICATES names)
  list(REMOVE_DUPLICATES type_names)
  set(${out} ${names} PARENT_SCOPE)
  set(${out}_TYPES ${type_names} PARENT_SCOPE)
endfunction()

# What `nm` prints of its arguments (ARGN), in `out`: brackets (operator[], [abi:cxx11]) and
# semicolons, which would hold CMake's lists together or part them, written < > and ,.
function(pb_nm nm out)
  execute_process(COMMAND ${nm} ${ARGN} RESULT_VARIABLE rc OUTPUT_VARIABLE text
                  ERROR_VARIABLE err)
  if(rc)
    string(REPLACE ";" " " args "${ARGN}")
    message(FATAL_ERROR "${nm} ${args} failed: ${err}")
  endif()
  string(REPLACE "[" "<" text "${text}")
  string(REPLACE "]" ">" text "${text}")
  string(REPLACE ";" "," text "${text}")
  set(${out} "${text}" PARENT_SCOPE)
endfunction()

# The members of the types in `types` that `archive` defines out of line (strong symbols:
# those defined in a class's body, inline, are weak and hidden), demangled, brackets written
# < and >.
function(pb_defined_members archive nm types out)
  pb_nm(${nm} text -C --defined-only ${archive})
  string(REGEX MATCHALL "\n[0-9a-f]* *[TDBRGS] pb::[A-Za-z_][A-Za-z0-9_]*::[^\n]*" lines "\n${text}")
  set(members "")
  foreach(line ${lines})
    string(REGEX REPLACE "^\n[0-9a-f]* *[A-Z] " "" member "${line}")
    string(REGEX REPLACE "^pb::([A-Za-z_][A-Za-z0-9_]*)::.*" "\\1" type "${member}")
    list(FIND types ${type} at)
    if(NOT at EQUAL -1)
      list(APPEND members "${member}")
    endif()
  endforeach()
  list(REMOVE_DUPLICATES members)
  set(${out} ${members} PARENT_SCOPE)
endfunction()

function(pb_check_symbols object include nm archive)
  pb_declared_names(${include} declared)
  foreach(name Library Node LayoutError create hitTest)
    list(FIND declared ${name} at)
    if(at EQUAL -1)
      message(FATAL_ERROR "${include}: `${name}` is not among the names its headers declare (${declared})")
    endif()
  endforeach()
  pb_defined_members(${archive} ${nm} "${declared_TYPES}" members)
  foreach(member "pb::Library::Library()" "pb::Node::~Node()")
    list(FIND members "${member}" at)
    if(at EQUAL -1)
      message(FATAL_ERROR "${archive}: `${member}` is not among the members it defines of the "
              "classes ${include} defines (${members})")
    endif()
  endforeach()
  pb_nm(${nm} out -D -C --defined-only ${object})
  # One symbol a line.
  string(REPLACE "\n" ";" symbols "${out}")
  set(count 0)
  set(ours 0)
  set(bad 0)
  set(insides "")
  set(shown "")
  foreach(s IN LISTS symbols)
    if(s STREQUAL "")
      continue()
    endif()
    math(EXPR count "${count} + 1")
    string(REGEX MATCHALL "pb::[A-Za-z_][A-Za-z0-9_]*" named "${s}")
    if(named)
      math(EXPR ours "${ours} + 1")
    endif()
    set(inside FALSE)
    foreach(n ${named})
      string(REGEX REPLACE "^pb::" "" n "${n}")
      list(FIND declared ${n} at)
      if(at EQUAL -1)
        list(APPEND insides "pb::${n}")
        set(inside TRUE)
      endif()
    endforeach()
    if(inside)
      math(EXPR bad "${bad} + 1")
      string(APPEND shown "  ${s}\n")
    endif()
  endforeach()
  foreach(want ${ARGN})
    string(FIND "${out}" "${want}" at)
    if(at EQUAL -1)
      message(FATAL_ERROR "${object} does not export `${want}`")
    endif()
  endforeach()
  # Each member of the interface's classes that the object holds (its full symbol table, hidden
  # names among them), exported.
  pb_nm(${nm} held -C --defined-only ${object})
  if(NOT held MATCHES "[0-9a-f] [A-Za-z] ")
    message(FATAL_ERROR "${object} has no symbol table (stripped?): what it holds is not known")
  endif()
  string(REGEX REPLACE "(^|\n)[0-9a-f]* *[A-Za-z] " "\\1" held "\n${held}\n")
  string(REGEX REPLACE "(^|\n)[0-9a-f]* *[A-Za-z] " "\\1" exported "\n${out}\n")
  set(members_held 0)
  set(hidden "")
  foreach(member ${members})
    string(FIND "${held}" "\n${member}\n" at)
    if(at EQUAL -1)
      continue()
    endif()
    math(EXPR members_held "${members_held} + 1")
    string(FIND "${exported}" "\n${member}\n" at)
    if(at EQUAL -1)
      string(APPEND hidden "  ${member}\n")
    endif()
  endforeach()
  if(hidden)
    message(FATAL_ERROR "${object} holds, and does not export, these members of the classes "
            "${include} defines (a class left without PICTUREBOOK_API?):\n${hidden}")
  endif()
  if(insides)
    list(REMOVE_DUPLICATES insides)
    list(LENGTH insides names)
    string(REPLACE ";" ", " insides "${insides}")
    message(FATAL_ERROR "${object}: ${bad} of its ${count} dynamic symbols name ${names} names of "
            "namespace pb that ${include} does not declare (${insides}):\n${shown}")
  endif()
  message("-- ${object}: ${count} dynamic symbols, ${ours} of them of namespace pb, each of a "
          "name ${include} declares; it exports each of the ${members_held} members of its "
          "classes that it holds")
endfunction()

# No unique symbol (STB_GNU_UNIQUE, which nm writes `u`) in any of the objects in ARGN, shared
# objects or static libraries (each of their members): the loader never unloads a shared object
# that holds one, and a shared object that links a member holding one holds it too, whichever
# member of the library a linker happens to take it from. Included by run.cmake:
#   pb_check_no_unique(NM OBJECT...)
function(pb_check_no_unique nm)
  set(found "")
  foreach(object ${ARGN})
    pb_nm(${nm} text -C --defined-only ${object})
    # Each line between newlines of its own, so that one match ends where the next begins.
    string(REPLACE "\n" "\n\n" text "\n${text}\n")
    # A member's name (`builder.cpp.o:`) and each unique symbol under it.
    string(REGEX MATCHALL "\n[^\n ]+:\n|\n[0-9a-f]* u [^\n]*\n" lines "${text}")
    set(member "")
    foreach(line ${lines})
      string(STRIP "${line}" line)
      if(line MATCHES ":$")
        string(REGEX REPLACE ":$" "" member "${line}")
      else()
        string(REGEX REPLACE "^[0-9a-f]* u " "" line "${line}")
        if(member)
          string(APPEND found "  ${object}(${member}): ${line}\n")
        else()
          string(APPEND found "  ${object}: ${line}\n")
        endif()
      endif()
    endforeach()
  endforeach()
  if(found)
    message(FATAL_ERROR "unique symbols (STB_GNU_UNIQUE), which keep a shared object that holds "
            "them loaded after its last dlclose:\n${found}")
  endif()
  string(REPLACE ";" ", " objects "${ARGN}")
  message("-- no unique symbol in ${objects}")
endfunction()
