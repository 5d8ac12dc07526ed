# ccache, keyed so that a clone in another folder (CI's fresh clone, a second work tree) finds what this
# one compiled. Three settings make that so, all from here rather than from a user's ccache.conf:
# - base_dir: paths under the source tree reach the compiler relative, so they hash the same anywhere;
# - -fdebug-prefix-map: with -g ccache hashes the working directory unless the debug info maps it away;
# - sloppiness: a header written just before the compile (the generated ones, at configure) does not
#   turn the direct mode off.
# ccache 4.7 has no command-line form for its settings, so the launcher passes them in its environment.
# A launcher given on cmake's command line (a timing wrapper, say) is kept as it is.
find_program(CCACHE_PROGRAM ccache)
if(CCACHE_PROGRAM AND NOT CMAKE_CXX_COMPILER_LAUNCHER)
  set(velmarin_ccache_launcher
    ${CMAKE_COMMAND} -E env
    CCACHE_BASEDIR=${PROJECT_SOURCE_DIR}
    CCACHE_SLOPPINESS=include_file_mtime,include_file_ctime
    ${CCACHE_PROGRAM})
  set(CMAKE_C_COMPILER_LAUNCHER ${velmarin_ccache_launcher})
  set(CMAKE_CXX_COMPILER_LAUNCHER ${velmarin_ccache_launcher})
  add_compile_options(-fdebug-prefix-map=${PROJECT_SOURCE_DIR}=.)
endif()
