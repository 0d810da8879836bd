# Sourced by the build scripts: build_jobs holds the parallel-jobs argument of `cmake --build`.
# $BOXEL_JOBS sets the number of compile jobs (default: one per processor). Under a make
# jobserver (scripts/test.sh runs its builds side by side in one), no number is given unless
# $BOXEL_JOBS is set: the build's make then takes its jobs from the shared pool, so builds side
# by side never run more compilers at once than the pool holds.
if [[ -n ${BOXEL_JOBS:-} ]]; then
  build_jobs=(-j"$BOXEL_JOBS")
elif [[ ${MAKEFLAGS:-} == *jobserver* ]]; then
  build_jobs=()
else
  build_jobs=(-j"$(nproc)")
fi
