"""The conversion of the arguments to numpy arrays of reals."""

import numpy as np


def real_array(value, name, dtype=np.float64):
    """value as an array of dtype; ValueError for anything but real numbers.

    A complex refractive index is refused rather than cut to its real part: the index is given
    as m and k (m - ik), since the sign of the imaginary part differs between conventions.

    >>> real_array([1, 2.5], "x")
    array([1. , 2.5])
    """
    if np.iscomplexobj(value):
        raise ValueError(f"{name} must be real numbers; give a complex refractive index m - ik "
                         f"as m and k")
    try:
        return np.asarray(value, dtype=dtype)
    except (TypeError, ValueError) as error:
        raise ValueError(f"{name} must be real numbers: {error}") from None


def flat(value):
    """A broadcast array as the compiled core takes it: flat and contiguous, or its one value
    when it repeats a single number (so a scalar m is not copied for a million spheres).

    >>> flat(np.broadcast_to(1.33, (3, 2)))
    array([1.33])
    """
    if value.size > 1 and not any(value.strides):
        return np.array([value.flat[0]], dtype=value.dtype)
    return np.ascontiguousarray(value).ravel()
