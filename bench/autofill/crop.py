# The pictures an album (dazivevud-tool info, on stdin) places and the average share of their area
# that their frames crop away.
import json,sys
d=json.load(sys.stdin)
pics={p['RefIndex']:(p['PicWidth'],p['PicHeight']) for p in d['BildManager']}
n=0;c=0
def walk(o):
    global n,c
    if isinstance(o,dict):
        if o.get('Classname')=='TFBPictureElement' and o.get('RefIndex',-1) in pics:
            w,h=pics[o['RefIndex']]; fw,fh=o['Width'],o['Height']
            r=w/h; f=fw/fh; c+=1-min(r/f,f/r); n+=1
        for v in o.values(): walk(v)
    elif isinstance(o,list):
        for v in o: walk(v)
walk(d)
print(f"placed {n}, average cropped share {c/n:.4f}")
