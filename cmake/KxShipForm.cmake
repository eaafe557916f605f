# Copies the shipped form beside Harnix, never over a form the build did not write itself:
# one stored there by design mode (as Harnix did before it kept designs in the user's own
# place) is kept as FORM.designed first. FORM.shipped, the build's last copy, tells the two
# apart.   cmake -DSOURCE=... -DTARGET=... -P KxShipForm.cmake
set(shipped "${TARGET}.shipped")
if(EXISTS "${TARGET}")
    file(SHA256 "${TARGET}" now)
    if(EXISTS "${shipped}")
        file(SHA256 "${shipped}" last)
    else()
        file(SHA256 "${SOURCE}" last)
    endif()
    if(NOT now STREQUAL last)
        set(kept "${TARGET}.designed")
        set(n 1)
        while(EXISTS "${kept}")
            math(EXPR n "${n} + 1")
            set(kept "${TARGET}.designed.${n}")
        endwhile()
        file(RENAME "${TARGET}" "${kept}")
        message(WARNING "${TARGET} was not the shipped form (designed there?): kept as ${kept}; "
                        "harnix --form ${kept} opens it")
    endif()
endif()
file(COPY_FILE "${SOURCE}" "${TARGET}" ONLY_IF_DIFFERENT)
file(COPY_FILE "${SOURCE}" "${shipped}" ONLY_IF_DIFFERENT)
