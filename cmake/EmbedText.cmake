# Writes a C++ source file that defines a function returning the text of one or more files,
# joined in the order given, as one raw string literal. Run with cmake -P and these variables:
#   INPUT     the text files to embed, separated by "|"
#   OUTPUT    the C++ source to write
#   HEADER    the header that declares the function, as the source includes it
#   FUNCTION  the function's name in namespace inkwarden; it returns std::string_view
# The build stops when the text contains the literal's closing sequence, which would end the
# string early.
foreach(variable INPUT OUTPUT HEADER FUNCTION)
  if(NOT DEFINED ${variable})
    message(FATAL_ERROR "EmbedText.cmake: ${variable} is not set")
  endif()
endforeach()

set(delimiter "inkwarden_text")
string(REPLACE "|" ";" inputs "${INPUT}")
set(text "")
set(input_names "")
foreach(input IN LISTS inputs)
  file(READ "${input}" part)
  string(APPEND text "${part}")
  get_filename_component(name "${input}" NAME)
  list(APPEND input_names "${name}")
endforeach()
string(FIND "${text}" ")${delimiter}\"" clash)
if(NOT clash EQUAL -1)
  message(FATAL_ERROR "${INPUT} contains \")${delimiter}\\\"\", which cannot be embedded in a raw string literal")
endif()

list(JOIN input_names ", " input_name)
file(WRITE "${OUTPUT}.tmp"
  "// Generated at build time from ${input_name}; edit those files instead.\n"
  "#include \"${HEADER}\"\n\n"
  "namespace inkwarden {\n\n"
  "std::string_view ${FUNCTION}()\n"
  "{\n"
  "    static constexpr char text[] = R\"${delimiter}(${text})${delimiter}\";\n"
  "    return {text, sizeof text - 1};\n"
  "}\n\n"
  "}  // namespace inkwarden\n")
# Leaving an unchanged file alone keeps its dependants from recompiling.
file(COPY_FILE "${OUTPUT}.tmp" "${OUTPUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUTPUT}.tmp")
