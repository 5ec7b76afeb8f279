// Sheen: a light band that moves over the object with time.
uniform vec4 mHighlightColor;
uniform vec4 mCameraPosition; // w: seconds
uniform vec4 mSpecular;
varying vec3 worldNormal;
varying vec3 worldPosition;
varying vec2 uv0;

void main()
{
    float band = pow(max(sin(worldPosition.y * 2.0 - mCameraPosition.w * 3.0), 0.0), 8.0);
    gl_FragColor = vec4(mHighlightColor.rgb, mHighlightColor.a * band * mSpecular.z);
}
